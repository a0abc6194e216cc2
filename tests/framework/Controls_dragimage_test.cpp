// The drag loop shows the source's drag images: they start with the drag,
// follow each mouse move, are hidden while a window paints and end before the
// drop or the cancel reaches anyone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "ControlsState.h"
#include "FormsFixture.h"
#include "ImgList.h"

namespace {

using DragImageLog = std::vector<std::string>;

std::string At(const char* what, int x, int y) {
  return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
}

// An image list that writes its drag cycle into a log and still runs it.
class TRecordingDragImages : public TImageList {
  KL_CLASS(TRecordingDragImages, TImageList)
 public:
  explicit TRecordingDragImages(TComponent* AOwner) : TImageList(AOwner) {}
  bool BeginDrag(HWND Window, int X, int Y) override {
    log->push_back(At(Window == GetDesktopWindow() ? "begin" : "begin elsewhere", X, Y));
    return TImageList::BeginDrag(Window, X, Y);
  }
  bool DragMove(int X, int Y) override {
    log->push_back(At("move", X, Y));
    return TImageList::DragMove(X, Y);
  }
  bool EndDrag() override {
    if (Dragging()) log->push_back("end");
    return TImageList::EndDrag();
  }
  void HideDragImage() override {
    log->push_back("hide");
    hidden = true;
    TImageList::HideDragImage();
  }
  void ShowDragImage() override {
    log->push_back("show");
    hidden = false;
    TImageList::ShowDragImage();
  }
  DragImageLog* log = nullptr;
  bool hidden = false;
};

class TImageDragSource : public TCustomControl {
  KL_CLASS(TImageDragSource, TCustomControl)
 public:
  explicit TImageDragSource(TComponent* AOwner) : TCustomControl(AOwner) {}
  TDragImageList* GetDragImages() override { return images; }
  TDragImageList* images = nullptr;
};

// A target that notes whether the drag image was hidden while it painted.
class TPaintProbe : public TCustomControl {
  KL_CLASS(TPaintProbe, TCustomControl)
 public:
  explicit TPaintProbe(TComponent* AOwner) : TCustomControl(AOwner) {}
  void Dropped(TObject*, TObject*, int, int) { log->push_back("drop"); }
  void Over(TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; }

 protected:
  void Paint() override {
    if (images && images->Dragging()) log->push_back(images->hidden ? "paint hidden" : "paint");
  }

 public:
  DragImageLog* log = nullptr;
  TRecordingDragImages* images = nullptr;
};

class ControlsDragImages : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    images = Create<TRecordingDragImages>(form);
    images->SetSize(16, 16);
    TBitmap* glyph = Create<TBitmap>();
    glyph->SetWidth(16);
    glyph->SetHeight(16);
    images->AddMasked(glyph, clWhite);
    glyph->Free();
    images->log = &log;
    source = Create<TImageDragSource>(form);
    source->SetParent(form);
    source->SetBounds(10, 10, 50, 50);
    source->images = images;
    source->SetControlStyle(source->ControlStyle() + csDisplayDragImage);
    target = Create<TPaintProbe>(form);
    target->SetParent(form);
    target->SetBounds(150, 10, 50, 50);
    target->log = &log;
    target->images = images;
    target->OnDragOver = TDragOverEvent(target, &TPaintProbe::Over);
    target->OnDragDrop = TDragDropEvent(target, &TPaintProbe::Dropped);
    ShowOnTop(form);
    Pump();
    start = source->ClientToScreen(TPoint(5, 5));
    SetCursorPos(start.X, start.Y);
    Pump(20);  // the move the system makes of it must not arrive during a drag
  }
  void TearDown() override {
    CancelDrag();
    FreeObj(form);
    FormsTest::TearDown();
  }
  // Posts a mouse move to the window holding the drag's capture, as the
  // system would, and lets the loop deliver it.
  TPoint PostMoveOver(TControl* c, int x, int y) {
    TPoint p = c->ClientToScreen(TPoint(x, y));
    HWND capture = GetCapture();
    EXPECT_NE(capture, nullptr);
    POINT client = p;
    ScreenToClient(capture, &client);
    PostMessageA(capture, WM_MOUSEMOVE, 0, SmallPointToLParam(client.x, client.y));
    Pump();
    return p;
  }

  TForm* form = nullptr;
  TRecordingDragImages* images = nullptr;
  TImageDragSource* source = nullptr;
  TPaintProbe* target = nullptr;
  DragImageLog log;
  TPoint start;
};

TEST_F(ControlsDragImages, CycleFollowsTheDragAndEndsBeforeTheDrop) {
  source->BeginDrag(true);
  EXPECT_EQ(log, (DragImageLog{At("begin", start.X, start.Y), At("move", start.X, start.Y)}));
  log.clear();

  TPoint a = PostMoveOver(target, 5, 5);
  TPoint b = PostMoveOver(target, 20, 30);
  EXPECT_EQ(log, (DragImageLog{At("move", a.X, a.Y), At("move", b.X, b.Y)}));
  log.clear();

  // The target paints while the image is hidden, and it shows again after.
  target->Repaint();
  EXPECT_EQ(log, (DragImageLog{"hide", "paint hidden", "show"}));
  EXPECT_FALSE(images->hidden);
  log.clear();

  PostMessageA(GetCapture(), WM_LBUTTONUP, 0, 0);
  Pump();
  EXPECT_EQ(log, (DragImageLog{"end", "drop"}));
  EXPECT_FALSE(images->Dragging());
  EXPECT_EQ(ControlsState().dragImages.Get(), nullptr);
}

TEST_F(ControlsDragImages, CancelEndsTheCycleAndTheThresholdDelaysItsStart) {
  source->BeginDrag(false, 20);
  PostMoveOver(source, 8, 8);  // within the threshold: the drag has not started
  EXPECT_TRUE(log.empty());
  TPoint a = PostMoveOver(target, 5, 5);
  EXPECT_EQ(log, (DragImageLog{At("begin", a.X, a.Y), At("move", a.X, a.Y)}));
  log.clear();
  source->SetFocus();
  PostKey(VK_ESCAPE);
  Pump(20);
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(log, DragImageLog{"end"});
  EXPECT_FALSE(images->Dragging());
}

TEST_F(ControlsDragImages, OnlyASourceThatDisplaysDragImagesHasThem) {
  source->SetControlStyle(source->ControlStyle() - csDisplayDragImage);
  source->BeginDrag(true);
  PostMoveOver(target, 5, 5);
  target->Repaint();
  PostMessageA(GetCapture(), WM_LBUTTONUP, 0, 0);
  Pump();
  EXPECT_EQ(log, DragImageLog{"drop"});
}

}  // namespace
