/*
 * Checks how a skin control shapes its form's window: stored bytes go in through ReadMask2, come
 * back out through WriteMask2, and the resulting shape is read from the window itself with
 * GetWindowRgn. The fixture parents one skin to a form that records system commands, and that form
 * owns the skin. Region tests start from LoginMask2, whose header, count or length the damaged
 * cases alter. The other tests cover position and size, dragging, background erasing, and what
 * becomes of mask and window when the picture changes or the control is freed.
 */
#include "SkinForm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Bitmaps.h"
#include "Filer.h"
#include "Forms.h"
#include "Icons.h"

namespace skinform_test {

// The log-in box's stored "Mask2": N = 400, then region data of 23
// rectangles in the system's normal form (bands by top, one rectangle each,
// no two neighbouring bands alike) that round the corners of 247 x 114.
struct TStoredHeader {
  // Put copies this struct as raw memory, so it must stay free of padding: eight 4-byte fields
  // make 32 bytes, the value stored in size.
  uint32_t size, type, count, bufferSize;
  int32_t left, top, right, bottom;
};
// The buffer size is 23 rectangles of 16 bytes, 368. The box starts at 1 because no rectangle
// reaches column 0.
constexpr TStoredHeader kLoginHeader{32, 1, 23, 368, 1, 0, 247, 114};
// Each row is left, top, right, bottom, with right and bottom exclusive. A row added here also
// changes count and bufferSize in the header and the leading 400, which is 32 + 368.
constexpr int32_t kLoginRects[23][4] = {
    {19, 0, 228, 1},    {17, 1, 230, 2},     {15, 2, 232, 4},     {13, 4, 234, 5},
    {11, 5, 236, 6},    {9, 6, 238, 8},      {7, 8, 240, 10},     {5, 10, 242, 12},
    {4, 12, 243, 14},   {3, 14, 244, 16},    {2, 16, 245, 19},    {1, 19, 246, 21},
    {1, 21, 247, 95},   {2, 95, 245, 99},    {3, 99, 244, 102},   {4, 102, 243, 104},
    {5, 104, 242, 106}, {6, 106, 241, 107},  {7, 107, 240, 108},  {8, 108, 239, 109},
    {9, 109, 238, 110}, {10, 110, 237, 113}, {11, 113, 236, 114},
};

template <class T>
void Put(std::string& Out, const T& Value) {
  // Appends the value as it lies in memory, which suits only plain types without pointers or
  // padding.
  Out.append(reinterpret_cast<const char*>(&Value), sizeof Value);
}

// The stored bytes: the count, the header, the rectangles.
std::string LoginMask2(TStoredHeader Header = kLoginHeader, int32_t Count = 400) {
  std::string s;
  Put(s, Count);
  Put(s, Header);
  // All 23 rectangles go in whatever Header and Count claim, so the result is 404 bytes long even
  // when its fields disagree with the data.
  for (const auto& r : kLoginRects)
    for (int32_t v : r) Put(s, v);
  return s;
}

std::string Written(TSkinForm* Skin) {
  TStringStream out("");
  Skin->WriteMask2(&out);
  return out.DataString();
}

void Read(TSkinForm* Skin, const std::string& Bytes) {
  TStringStream in(Bytes);
  Skin->ReadMask2(&in);
}

// The box of the window's region, or nothing when it has none.
bool WindowRegionBox(HWND Window, RECT& Box) {
  // GetWindowRgn copies into a region that must already exist, so an empty one is made to receive
  // the copy. Deleting it later leaves the window's own region alone.
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetWindowRgn(Window, r);
  // Box keeps its old value when the window has no region, so callers look at the result first.
  if (kind != ERROR) GetRgnBox(r, &Box);
  DeleteObject(r);
  return kind != ERROR && kind != NULLREGION;
}

// A form that records the system commands it gets and keeps the move
// command from starting the system's move loop.
class TMoveRecordingForm : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_SYSCOMMAND) {
      // Recorded before the filter below, so the move command appears in the list as well.
      commands.push_back(Message.WParam);
      if (Message.WParam == kSysCommandDragMove) {
        captureAtMove = GetCapture();
        return;
      }
    }
    TForm::WndProc(Message);
  }
  std::vector<WPARAM> commands;
  // Starts as a value that GetCapture does not return, so a null found later proves the move
  // command arrived and no window of this thread held the capture by then.
  HWND captureAtMove = reinterpret_cast<HWND>(-1);
};

class TClickCounter : public TObject {
  KL_CLASS(TClickCounter, TObject)
 public:
  void Click(TObject*) { ++clicks; }
  int clicks = 0;
};

class SkinFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TMoveRecordingForm>(nullptr);
    form->SetBounds(40, 40, 300, 200);
    skin = Create<TSkinForm>(form);
    skin->SetParent(form);
  }
  void TearDown() override {
    // The skin is owned by the form and goes with it, so it is not freed separately.
    form->Free();
    FormsTest::TearDown();
  }
  TMoveRecordingForm* form = nullptr;
  TSkinForm* skin = nullptr;
};

TEST_F(SkinFormTest, TheStoredRegionShapesTheFormAndIsWrittenBackByteForByte) {
  const std::string stored = LoginMask2();
  // 4 bytes of count, 32 of header and 23 * 16 of rectangles.
  ASSERT_EQ(404u, stored.size());
  Read(skin, stored);
  // MaskData holds what follows the count, hence the 4 bytes skipped.
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 4, stored.end()), skin->MaskData());
  ASSERT_NE(nullptr, skin->Mask()->Region());
  EXPECT_EQ(stored, Written(skin));

  RECT box{};
  ASSERT_TRUE(WindowRegionBox(form->Handle(), box));
  EXPECT_EQ(1, box.left);
  EXPECT_EQ(0, box.top);
  EXPECT_EQ(247, box.right);
  EXPECT_EQ(114, box.bottom);
  // The corners are cut, the middle is in.
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(form->Handle(), r);
  // The top band covers columns 19 to 227 and the bottom one 11 to 235, so both corner points fall
  // outside while (19, 0) is the first pixel inside.
  EXPECT_FALSE(PtInRegion(r, 0, 0));
  EXPECT_FALSE(PtInRegion(r, 246, 113));
  EXPECT_TRUE(PtInRegion(r, 19, 0));
  EXPECT_TRUE(PtInRegion(r, 120, 60));
  DeleteObject(r);

  // A new window of the form (a border change makes one) keeps the shape.
  form->SetBorderStyle(bsSingle);
  // A region belongs to one window handle, so the shape has to be applied again to the window
  // created here.
  form->HandleNeeded();
  ASSERT_TRUE(WindowRegionBox(form->Handle(), box));
  EXPECT_EQ(247, box.right);
}

TEST_F(SkinFormTest, TheFormStreamCarriesMask2) {
  Read(skin, LoginMask2());
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, skin);

  Owned<TMoveRecordingForm> other(Create<TMoveRecordingForm>(nullptr));
  TSkinForm* copy = Create<TSkinForm>(other.get());
  // The parent is set before reading, so there is a form to take the shape when the mask arrives.
  copy->SetParent(other.get());
  // Writing left the position at the end of the stream.
  stream->SetPosition(0);
  ReadComponentFromStream(stream, copy);
  stream->Free();
  EXPECT_EQ(LoginMask2(), Written(copy));
  RECT box{};
  ASSERT_TRUE(WindowRegionBox(other->Handle(), box));
  EXPECT_EQ(114, box.bottom);
}

TEST_F(SkinFormTest, ACountOfZeroLeavesTheFormRectangular) {
  // Four zero bytes are a count of 0 with nothing after it, and the same four bytes are written
  // back.
  Read(skin, std::string(4, '\0'));
  EXPECT_EQ(nullptr, skin->Mask()->Region());
  RECT box{};
  EXPECT_FALSE(WindowRegionBox(form->Handle(), box));
  EXPECT_EQ(std::string(4, '\0'), Written(skin));
}

TEST_F(SkinFormTest, DamagedRegionDataIsRefused) {
  TStoredHeader h = kLoginHeader;
  struct Case {
    const char* what;
    std::string bytes;
  };
  auto with = [](TStoredHeader Header, int32_t Count = 400) { return LoginMask2(Header, Count); };
  TStoredHeader moreRects = h, fewerRects = h, otherSize = h, otherType = h, bigBuffer = h;
  // 24 rectangles need 384 bytes, but bufferSize still says 368; 22 would need 352.
  moreRects.count = 24;
  fewerRects.count = 22;
  otherSize.size = 40;
  otherType.type = 2;
  bigBuffer.count = 0x10000001;  // times 16 wraps round to 16 in 32 bits
  // Agrees with the wrapped product, so a 32-bit multiplication would find count and bufferSize
  // consistent.
  bigBuffer.bufferSize = 16;
  // Where the bytes are cut, the count is fully backed by data and the fault lies deeper: 16 bytes
  // cannot hold the 32-byte header, and 399 are one short of header plus rectangles.
  const Case cases[] = {
      {"count beyond the data", with(h, 401)},
      {"count far beyond the data", with(h, 0x7FFFFFFF)},
      {"negative count", with(h, -4)},
      {"count shorter than a header", with(h, 16).substr(0, 20)},
      {"data cut short", with(h, 399).substr(0, 403)},
      {"more rectangles than the buffer", with(moreRects)},
      {"fewer rectangles than the buffer", with(fewerRects)},
      {"another header size", with(otherSize)},
      {"not rectangles", with(otherType)},
      {"a count that wraps", with(bigBuffer)},
      {"no count at all", std::string(3, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new form for each case, so that no region from an earlier case can hide or cause a
    // failure.
    Owned<TMoveRecordingForm> f(Create<TMoveRecordingForm>(nullptr));
    TSkinForm* s = Create<TSkinForm>(f.get());
    s->SetParent(f.get());
    try {
      Read(s, c.bytes);
      ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
      EXPECT_EQ(AnsiString("Stream read error"), e.Message());
    }
    // A refused read must leave nothing half done: no region, no kept bytes and no shape on the
    // window.
    EXPECT_EQ(nullptr, s->Mask()->Region());
    EXPECT_TRUE(s->MaskData().empty());
    RECT box{};
    EXPECT_FALSE(WindowRegionBox(f->Handle(), box));
  }
}

TEST_F(SkinFormTest, ItSitsAtTheOriginOfABorderlessForm) {
  // SetUp sets no border style; parenting the skin to the form made it borderless.
  EXPECT_EQ(bsNone, form->BorderStyle());
  EXPECT_EQ(alClient, skin->Align());
  EXPECT_TRUE(skin->Draggable());
  skin->SetAlign(alNone);
  skin->SetBounds(5, 5, 50, 50);
  // These setters drop the position and keep the origin, while the width and height setters below
  // take effect.
  skin->Setleft(50);
  skin->Settop(30);
  EXPECT_EQ(0, skin->Left());
  EXPECT_EQ(0, skin->Top());
  skin->Setwidth(120);
  skin->Setheight(70);
  EXPECT_EQ(120, skin->width());
  EXPECT_EQ(70, skin->height());
  // The same through the published properties.
  SetOrdProp(skin, "left", 50);
  SetOrdProp(skin, "width", 90);
  EXPECT_EQ(0, GetOrdProp(skin, "left"));
  EXPECT_EQ(90, skin->Width());

  // A parent that is no form keeps its look.
  Owned<TForm> host(Create<TForm>(nullptr));
  host->SetBorderStyle(bsSingle);
  TPanel* panel = Create<TPanel>(host.get());
  panel->SetParent(host.get());
  TSkinForm* inner = Create<TSkinForm>(host.get());
  // The owner is a form but the parent is a panel, and it is the parent that decides.
  inner->SetParent(panel);
  EXPECT_EQ(bsSingle, host->BorderStyle());
}

TEST_F(SkinFormTest, ALeftPressMovesTheFormAndARightPressDoesNothing) {
  form->HandleNeeded();
  // Sent to the form's window at a point on the skin, which fills the client area, so the form
  // passes the press on to it.
  SendMessageA(form->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 20));
  SendMessageA(form->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(30, 20));
  EXPECT_TRUE(form->commands.empty());

  Owned<TClickCounter> counter(Create<TClickCounter>());
  skin->OnClick = TNotifyEvent(counter.get(), &TClickCounter::Click);
  SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
  ASSERT_EQ(1u, form->commands.size());
  EXPECT_EQ(WPARAM(61458), form->commands[0]);
  EXPECT_EQ(nullptr, form->captureAtMove);
  EXPECT_EQ(nullptr, GetCapture());
  // The press became a move: a release that follows is no click.
  SendMessageA(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(30, 20));
  EXPECT_EQ(0, counter->clicks);
  // The counter is freed at the end of this test while the skin lives until TearDown, so the event
  // must not keep pointing at it.
  skin->OnClick = TNotifyEvent();
}

TEST_F(SkinFormTest, EraseBackgroundIsAnsweredWithoutErasing) {
  EXPECT_EQ(1, skin->Perform(WM_ERASEBKGND, 0, 0));
}

TEST_F(SkinFormTest, TheWindowKeepsItsRegionAfterTheControlIsGone) {
  Read(skin, LoginMask2());
  skin->Free();
  // The window holds the region itself, so the shape outlasts the skin. TearDown frees only the
  // form.
  skin = nullptr;
  RECT box{};
  ASSERT_TRUE(WindowRegionBox(form->Handle(), box));
  EXPECT_EQ(1, box.left);
  EXPECT_EQ(114, box.bottom);
}

TEST_F(SkinFormTest, AChangedPictureBecomesABitmapAndClearsTheMask) {
  Read(skin, LoginMask2());
  ASSERT_NE(nullptr, skin->Mask()->Region());
  TIcon* icon = Create<TIcon>();
  {
    // These pixels are 0xAARRGGBB: opaque, red 30, green 60, blue C0. TColor puts blue highest, so
    // the same colour is expected below as 0xC06030.
    std::vector<DWORD> pixels(16 * 16, 0xFF3060C0u);
    HBITMAP color = CreateBitmap(16, 16, 1, 32, pixels.data());
    // A row of 16 one-bit pixels takes 2 bytes; zero bits make the icon opaque.
    std::vector<BYTE> mask(16 * 2, 0);
    HBITMAP andMask = CreateBitmap(16, 16, 1, 1, mask.data());
    ICONINFO info{TRUE, 0, 0, andMask, color};
    icon->SetHandle(CreateIconIndirect(&info));
    // CreateIconIndirect copies both bitmaps, so they can be deleted here.
    DeleteObject(color);
    DeleteObject(andMask);
  }
  skin->Picture()->SetGraphic(icon);
  icon->Free();
  ASSERT_TRUE(Is<TBitmap>(skin->Picture()->Graphic()));
  EXPECT_EQ(16, skin->Picture()->Width());
  EXPECT_EQ(16, skin->Picture()->Height());
  EXPECT_EQ(TColor(0xC06030), skin->Picture()->Bitmap()->Canvas()->Pixels(8, 8));
  EXPECT_EQ(nullptr, skin->Mask()->Region());
  EXPECT_EQ(std::string(4, '\0'), Written(skin));
  // The window keeps the shape it was given.
  RECT box{};
  EXPECT_TRUE(WindowRegionBox(form->Handle(), box));
}

TEST_F(SkinFormTest, AMaskGivenBecomesTheControlsOwn) {
  TRegionType* given = Create<TRegionType>();
  given->SetRegion(CreateRectRgn(0, 0, 10, 10));
  skin->SetMask(given);
  EXPECT_EQ(given, skin->Mask());
  EXPECT_EQ(skin, given->SkinForm());
  // Null does not remove the mask: the one given before stays in place.
  skin->SetMask(nullptr);
  EXPECT_EQ(given, skin->Mask());
  std::string bytes = Written(skin);
  // Count, header and the single rectangle of the 10 x 10 region.
  ASSERT_EQ(4u + 32u + 16u, bytes.size());
}

}  // namespace skinform_test
