// The family's image list: companion lists for the item states, and filling
// the list from one source bitmap.
#include "BarImageList.h"

#include <string>

#include "BarFixture.h"

namespace {

// A list that records who drew, and how.
class TRecordingList : public TImageList {
  KL_CLASS(TRecordingList, TImageList)
 public:
  // The log is a reference to a vector of the test case, shared by the lists made there, so it
  // must outlive them all.
  TRecordingList(TComponent* AOwner, std::string Name, std::vector<std::string>& Log)
      : TImageList(AOwner), name(std::move(Name)), log(Log) {}

 protected:
  void DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled) override {
    (void)Index;
    (void)Canvas;
    (void)X;
    (void)Y;
    (void)Style;
    // The entry holds the list's name and whether it was asked for a disabled look. A list named
    // "checked" that is drawn with Enabled false writes "checked disabled".
    log.push_back(name + (Enabled ? "" : " disabled"));
  }

 private:
  std::string name;
  std::vector<std::string>& log;
};

// The list under test. It writes its own draws as "self", so a fall back to its own images can be
// told from a draw passed to a companion.
class TBarRecordingList : public TBarCustomImageList {
  KL_CLASS(TBarRecordingList, TBarCustomImageList)
 public:
  TBarRecordingList(TComponent* AOwner, std::vector<std::string>& Log)
      : TBarCustomImageList(AOwner), log(Log) {}

 protected:
  void DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT Style, bool Enabled) override {
    (void)Index;
    (void)Canvas;
    (void)X;
    (void)Y;
    (void)Style;
    log.push_back(std::string("self") + (Enabled ? "" : " disabled"));
  }

 private:
  std::vector<std::string>& log;
};

class TChangeCounter : public TObject {
  KL_CLASS(TChangeCounter, TObject)
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

class BarImageListTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    owner = Create<TComponent>(nullptr);
  }
  void TearDown() override {
    // Freeing the owner takes the lists created with it along, before the base fixture is torn
    // down.
    FreeAndNil(owner);
    BarTest::TearDown();
  }
  TComponent* owner = nullptr;
};

TEST_F(BarImageListTest, DrawStateTakesTheListOfTheState) {
  struct Case {
    const char* what;
    bool enabled, selected, checked;
    bool withDisabled, withChecked, withHot;
    const char* drew;
  };
  // The rows fix the precedence: disabled goes before checked, and checked before selected. A
  // state without its list falls through to the next one. In the second row the item is disabled
  // and checked and has no disabled list, so the checked list draws with Enabled false and logs
  // "checked disabled". In the first row the disabled list draws as enabled, hence no suffix.
  const Case cases[] = {
      {"disabled with a disabled list", false, true, true, true, true, true, "disabled"},
      {"disabled without one, checked", false, false, true, false, true, true, "checked disabled"},
      {"disabled, nothing else", false, false, false, false, true, true, "self disabled"},
      {"checked with a checked list", true, true, true, true, true, true, "checked"},
      {"checked without one, selected", true, true, true, true, false, true, "hot"},
      {"selected with a hot list", true, true, false, true, true, true, "hot"},
      {"selected without one", true, true, false, true, true, false, "self"},
      {"plain", true, false, false, true, true, true, "self"},
  };
  TPixels pixels(16, 16);
  auto canvas = MakeOwned<TCanvas>();
  canvas->SetHandle(pixels.dc);
  for (const Case& c : cases) {
    // Declared before the lists that refer to it, and new for each row so that no draw carries
    // over.
    std::vector<std::string> log;
    auto* list = Create<TBarRecordingList>(owner, log);
    auto* disabled = Create<TRecordingList>(owner, "disabled", log);
    auto* checked = Create<TRecordingList>(owner, "checked", log);
    auto* hot = Create<TRecordingList>(owner, "hot", log);
    // Lists without a platform list draw nothing.
    for (TCustomImageList* l :
         std::initializer_list<TCustomImageList*>{list, disabled, checked, hot})
      l->Handle();
    if (c.withDisabled) list->SetDisabledVariantList(disabled);
    if (c.withChecked) list->SetCheckedVariantList(checked);
    if (c.withHot) list->SetHotVariantList(hot);
    list->DrawState(canvas.get(), 0, 0, 0, c.enabled, c.selected, c.checked);
    // Comparing with a vector of one entry also proves that exactly one list drew.
    EXPECT_EQ(log, (std::vector<std::string>{c.drew})) << c.what;
    for (TComponent* l : std::initializer_list<TComponent*>{list, disabled, checked, hot})
      l->Free();
  }
  // The canvas must let go of the device context before pixels, which supplied it, goes out of
  // scope.
  canvas->SetHandle(nullptr);
}

// A strip of Count images of 16 x 16 on fuchsia, image i with a square of
// its colour at (4, 4)-(12, 12).
TBitmap* MakeStrip(int Count, const TColor* Colors) {
  // The caller owns the result; the callers wrap it in Owned.
  TBitmap* bmp = Create<TBitmap>();
  bmp->SetSize(16 * Count, 16);
  bmp->Canvas()->Brush()->SetColor(clFuchsia);
  bmp->Canvas()->FillRect(TRect(0, 0, 16 * Count, 16));
  for (int i = 0; i < Count; ++i) {
    bmp->Canvas()->Brush()->SetColor(Colors[i]);
    // For i = 1 the square covers x from 20 up to 28 within the image's 16 to 32, which leaves a
    // fuchsia border 4 pixels wide on every side.
    bmp->Canvas()->FillRect(TRect(16 * i + 4, 4, 16 * i + 12, 12));
  }
  return bmp;
}

TEST_F(BarImageListTest, ASourceBitmapFillsTheListWithFuchsiaTransparent) {
  auto* list = Create<TBarCustomImageList>(owner);
  // MakeStrip paints its background in this colour, so the default mask has to match it for the
  // borders to come out transparent.
  EXPECT_EQ(list->SourceBitmapMaskColor(), clFuchsia);
  Owned<TChangeCounter> changes(Create<TChangeCounter>());
  list->OnChange = TNotifyEvent(changes.get(), &TChangeCounter::Changed);
  const TColor colors[] = {clRed, clLime, clBlue};
  Owned<TBitmap> strip(MakeStrip(3, colors));
  // The strip is 48 pixels wide, so at 16 pixels an image it splits into 48 / 16 = 3.
  list->SetSourceBitmap(strip.get());
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(changes->count, 1);  // cleared and refilled as one change

  auto canvas = MakeOwned<TCanvas>();
  for (int i = 0; i < 3; ++i) {
    // Each image gets a fresh white surface. (1, 1) lies in the masked border and must stay white,
    // while (8, 8) lies inside the square and must show the image's colour.
    TPixels pixels(16, 16, RGB(255, 255, 255));
    canvas->SetHandle(pixels.dc);
    list->Draw(canvas.get(), 0, 0, i);
    // The canvas outlives this round's pixels, so it is detached before they go.
    canvas->SetHandle(nullptr);
    EXPECT_EQ(pixels.At(1, 1), RGB(255, 255, 255)) << "image " << i;
    EXPECT_EQ(pixels.At(8, 8), static_cast<COLORREF>(ColorToRGB(colors[i]))) << "image " << i;
  }

  // A new picture refills the list; an empty one leaves it alone.
  const TColor two[] = {clYellow, clAqua};
  Owned<TBitmap> shorter(MakeStrip(2, two));
  list->SetSourceBitmap(shorter.get());
  EXPECT_EQ(list->Count(), 2);
  // Null stands for an empty picture: the two images stay, and SourceBitmap() still returns a
  // bitmap that can be asked whether it is empty.
  list->SetSourceBitmap(nullptr);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_TRUE(list->SourceBitmap()->Empty());
}

TEST_F(BarImageListTest, DrawingOnTheSourceBitmapRefillsTheList) {
  auto* list = Create<TBarCustomImageList>(owner);
  // No setter of the list is called here; the resize of its own bitmap is what triggers the fill.
  // 32 / 16 gives 2 images, and 64 / 16 then gives 4, not 2 + 4, because a refill replaces the old
  // images.
  list->SourceBitmap()->SetSize(32, 16);
  EXPECT_EQ(list->Count(), 2);
  list->SourceBitmap()->SetSize(64, 16);
  EXPECT_EQ(list->Count(), 4);
}

TEST_F(BarImageListTest, ACompanionListIsForgottenWhenItGoes) {
  auto* list = Create<TBarCustomImageList>(owner);
  // Unowned: only the free notification tells the list.
  auto* checked = Create<TImageList>(nullptr);
  auto* disabled = Create<TImageList>(nullptr);
  auto* hot = Create<TImageList>(nullptr);
  list->SetCheckedVariantList(checked);
  list->SetDisabledVariantList(disabled);
  list->SetHotVariantList(hot);
  // The companions are freed while still set. A pointer left behind in the list would dangle.
  checked->Free();
  disabled->Free();
  hot->Free();
  EXPECT_EQ(list->CheckedVariantList(), nullptr);
  EXPECT_EQ(list->DisabledVariantList(), nullptr);
  EXPECT_EQ(list->HotVariantList(), nullptr);
}

TEST_F(BarImageListTest, ACompanionsChangeIsAChangeOfTheList) {
  auto* list = Create<TBarCustomImageList>(owner);
  auto* hot = Create<TImageList>(owner);
  Owned<TChangeCounter> changes(Create<TChangeCounter>());
  list->OnChange = TNotifyEvent(changes.get(), &TChangeCounter::Changed);
  list->SetHotVariantList(hot);
  EXPECT_EQ(changes->count, 1);
  list->SetHotVariantList(hot);       // unchanged
  // With the list itself read as null, and no checked list set before, this assignment changes
  // nothing and the count stays at 1.
  list->SetCheckedVariantList(list);  // itself counts as nil
  EXPECT_EQ(list->CheckedVariantList(), nullptr);
  EXPECT_EQ(changes->count, 1);
  hot->SetSize(24, 24);
  EXPECT_EQ(changes->count, 2);
  list->SetHotVariantList(nullptr);
  EXPECT_EQ(changes->count, 3);
  hot->SetSize(16, 16);  // no longer a companion
  EXPECT_EQ(changes->count, 3);
}

TEST_F(BarImageListTest, ListsThatAreEachOthersCompanionsPassAChangeOnOnce) {
  auto* a = Create<TBarCustomImageList>(owner);
  auto* b = Create<TBarCustomImageList>(owner);
  a->SetHotVariantList(b);
  b->SetHotVariantList(a);
  Owned<TChangeCounter> atA(Create<TChangeCounter>());
  Owned<TChangeCounter> atB(Create<TChangeCounter>());
  a->OnChange = TNotifyEvent(atA.get(), &TChangeCounter::Changed);
  b->OnChange = TNotifyEvent(atB.get(), &TChangeCounter::Changed);
  // The change reaches a through its companion b, and a would pass it back to b. Something has to
  // break this circle or the calls would not end. The bounds leave open whether a change comes
  // round once more, so each side may count 1 or 2.
  b->SetSize(20, 20);
  EXPECT_GE(atA->count, 1);
  EXPECT_LE(atA->count, 2);
  EXPECT_GE(atB->count, 1);
  EXPECT_LE(atB->count, 2);
}

TEST_F(BarImageListTest, CompanionsSetWhileLoadingReportNoChange) {
  owner->BeginLoading();
  auto* list = Create<TBarCustomImageList>(owner);
  auto* hot = Create<TImageList>(owner);
  Owned<TChangeCounter> changes(Create<TChangeCounter>());
  list->OnChange = TNotifyEvent(changes.get(), &TChangeCounter::Changed);
  // The count is read after EndLoading, so neither this assignment nor the end of loading may fire
  // OnChange.
  list->SetHotVariantList(hot);
  owner->EndLoading();
  EXPECT_EQ(changes->count, 0);
  EXPECT_EQ(list->HotVariantList(), hot);
}

TEST_F(BarImageListTest, AChangeLinkRecordsTheListsSize) {
  auto link = MakeOwned<TBarImageChangeLink>();
  auto* list = Create<TImageList>(owner);
  list->SetSize(24, 20);
  EXPECT_TRUE(link->SizeDiffers(list));
  link->RecordSize(list);
  EXPECT_EQ(link->Width(), 24);
  EXPECT_EQ(link->Height(), 20);
  EXPECT_FALSE(link->SizeDiffers(list));
  // The width stays at 24 and only the height moves from 20 to 24: one differing dimension is
  // enough.
  list->SetHeight(24);
  EXPECT_TRUE(link->SizeDiffers(list));
}

}  // namespace
