// Popup menus: what the platform's menu shows of the items, Popup driven by
// keys posted from a hook while the menu is open, shortcuts through the
// form's key pipeline, owner-draw measuring, and the shortcut texts.
#include "Menus.h"

#include <string>

#include "Bitmaps.h"
#include "FormsFixture.h"
#include "ImgList.h"
#include "StdCtrls.h"

namespace {

// The keys the hook posts once the menu is open, and what it saw.
struct TMenuScript {
  std::vector<WORD> keys;
  // The idle message can arrive many times while the menu waits; this flag keeps the keys from
  // being posted again.
  bool posted = false;
  int initPopups = 0;
  // Tells the click handler whether the menu's modal loop had already ended.
  int exitLoops = 0;
  std::string firstCaptionShown;
};
// A hook procedure gets no user data, so the running script is reached through this global. It is
// null when no scripted popup is running, and the hook then only passes messages on.
TMenuScript* gMenuScript = nullptr;

// Sees messages sent to windows of the hooked thread before their window procedures do. It counts
// and reads but changes nothing, and hands every call to the next hook.
LRESULT CALLBACK MenuScriptHook(int Code, WPARAM WParam, LPARAM LParam) {
  auto* msg = reinterpret_cast<CWPSTRUCT*>(LParam);
  if (Code == HC_ACTION && gMenuScript) {
    if (msg->message == WM_INITMENUPOPUP) {
      ++gMenuScript->initPopups;
      char text[64] = {};
      // Read at the moment the menu is about to appear, so it catches whatever OnPopup changed
      // beforehand.
      GetMenuStringA(reinterpret_cast<HMENU>(msg->wParam), 0, text, sizeof text, MF_BYPOSITION);
      gMenuScript->firstCaptionShown = text;
    }
    if (msg->message == WM_EXITMENULOOP) ++gMenuScript->exitLoops;
    // WM_ENTERIDLE means the menu loop is up and waiting for input. Posting only now makes sure
    // the keys are taken by the menu and not by whatever ran before it.
    if (msg->message == WM_ENTERIDLE && !gMenuScript->posted) {
      gMenuScript->posted = true;
      for (WORD key : gMenuScript->keys) {
        PostMessageA(msg->hwnd, WM_KEYDOWN, key, 1);
        PostMessageA(msg->hwnd, WM_KEYUP, key, 0xC0000001);
      }
    }
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

class TMenuLog : public TObject {
  KL_CLASS(TMenuLog, TObject)
 public:
  // The log tells when the click came: "click Two after close;" if the menu loop had ended, plain
  // "click Two;" if it had not or if no script is running, as with a shortcut. The caption is
  // logged with its ampersand.
  void Clicked(TObject* Sender) {
    auto* item = static_cast<TMenuItem*>(Sender);
    log += "click " + item->Caption() + (script && script->exitLoops ? " after close;" : ";");
  }
  void Popping(TObject* Sender) {
    (void)Sender;
    // The number is how many menus had been initialised so far, so "popup 0;" proves that OnPopup
    // came first; -1 stands for no script.
    log += "popup " + std::to_string(script ? script->initPopups : -1) + ";";
    if (renameFirst) menu->Items()->Items(0)->SetCaption("Renamed");
  }
  // Height arrives holding the default, which is kept for the test before both sizes are replaced
  // by values that are easy to recognise.
  void Measure(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) {
    (void)Sender;
    measuredFontName = ACanvas->Font()->Name();
    defaultHeight = Height;
    Width = 123;
    Height = 31;
  }
  std::string log;
  TMenuScript* script = nullptr;
  TPopupMenu* menu = nullptr;
  bool renameFirst = false;
  AnsiString measuredFontName;
  int defaultHeight = 0;
};

class Menus : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Created without an owner, so TearDown has to free it; the items belong to the menu.
    menu = Create<TPopupMenu>(nullptr);
    menu->OnPopup = TNotifyEvent(&log, &TMenuLog::Popping);
    log.menu = menu;
    // Gives the indices used throughout: 0 is One, 1 the separator, 2 Two and 3 Three.
    for (const char* caption : {"&One", "-", "Two", "Three"}) {
      TMenuItem* item = Create<TMenuItem>(menu);
      item->SetCaption(caption);
      item->OnClick = TNotifyEvent(&log, &TMenuLog::Clicked);
      menu->Items()->Add(item);
    }
  }
  void TearDown() override {
    FreeObj(menu);
    FormsTest::TearDown();
  }
  // Shows the menu while a hook posts the keys; answers the log.
  std::string PopupWith(std::vector<WORD> keys) {
    // The script lives on this stack frame, so both pointers to it must be reset before returning;
    // the copy in lastScript is what tests look at afterwards.
    TMenuScript script;
    script.keys = std::move(keys);
    gMenuScript = &script;
    log.script = &script;
    // Limited to the current thread, which is why no module handle is needed for a procedure
    // inside this program.
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, MenuScriptHook, nullptr, GetCurrentThreadId());
    log.log.clear();
    menu->Popup(100, 100);
    // Popup returns only when the menu has closed, so this marker shows whether a click was
    // handled before or after the return.
    log.log += "returned;";
    UnhookWindowsHookEx(hook);
    gMenuScript = nullptr;
    log.script = nullptr;
    lastScript = script;
    return log.log;
  }
  TMenuItem* Item(int i) { return menu->Items()->Items(i); }

  TPopupMenu* menu = nullptr;
  TMenuLog log;
  TMenuScript lastScript;
};

struct TShownItem {
  std::string text;
  UINT type = 0;
  UINT state = 0;
};

// Asks the platform for each item by position, so the tests check the real menu and not the
// component's own fields. Texts are cut at 63 characters by the buffer.
std::vector<TShownItem> ShownItems(HMENU menu) {
  std::vector<TShownItem> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    items.push_back({text, info.fType, info.fState});
  }
  return items;
}

}  // namespace

TEST_F(Menus, PopupRunsTheChosenItemAfterTheMenuCloses) {
  // Down, Down (over the separator), Return: the second command item.
  EXPECT_EQ(PopupWith({VK_DOWN, VK_DOWN, VK_RETURN}), "popup 0;click Two after close;returned;");
  EXPECT_EQ(lastScript.initPopups, 1);
  EXPECT_EQ(menu->PopupComponent(), nullptr);
}

TEST_F(Menus, ACancelledPopupRunsNoItem) {
  EXPECT_EQ(PopupWith({VK_DOWN, VK_ESCAPE}), "popup 0;returned;");
}

TEST_F(Menus, OnPopupRunsBeforeTheMenuShowsAndMayChangeIt) {
  // The hook reads the first caption as the menu opens; finding the new text there proves that the
  // rename reached the platform's menu in time.
  log.renameFirst = true;
  EXPECT_EQ(PopupWith({VK_ESCAPE}), "popup 0;returned;");
  EXPECT_EQ(lastScript.firstCaptionShown, "Renamed");
}

TEST_F(Menus, TheBuiltMenuShowsTheItemsStates) {
  Item(0)->SetDefault(true);
  Item(2)->SetChecked(true);
  Item(2)->SetShortCut(ShortCut('T', TShiftState{ssCtrl}));
  Item(3)->SetEnabled(false);
  TMenuItem* hidden = Create<TMenuItem>(menu);
  hidden->SetCaption("Hidden");
  hidden->SetVisible(false);
  menu->Items()->Add(hidden);

  std::vector<TShownItem> shown = ShownItems(menu->Handle());
  // An assertion that ends the test, since the lines below index the vector and would run past its
  // end.
  ASSERT_EQ(shown.size(), 4u);  // the invisible item is left out
  EXPECT_EQ(shown[0].text, "&One");
  EXPECT_TRUE(shown[0].state & MFS_DEFAULT);
  EXPECT_FALSE(shown[0].state & (MFS_CHECKED | MFS_DISABLED));
  EXPECT_TRUE(shown[1].type & MFT_SEPARATOR);
  // The shortcut is not part of the caption; it is appended after a tab, which the platform uses
  // to align it on the right.
  EXPECT_EQ(shown[2].text, "Two\tCtrl+T");
  EXPECT_TRUE(shown[2].state & MFS_CHECKED);
  EXPECT_FALSE(shown[2].state & MFS_DEFAULT);
  EXPECT_EQ(shown[3].text, "Three");
  EXPECT_TRUE(shown[3].state & MFS_DISABLED);

  // Changes show in the next built menu.
  hidden->SetVisible(true);
  Item(3)->SetEnabled(true);
  Item(0)->SetCaption("Uno");
  shown = ShownItems(menu->Handle());
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].text, "Uno");
  EXPECT_FALSE(shown[3].state & MFS_DISABLED);
  EXPECT_EQ(shown[4].text, "Hidden");
}

TEST_F(Menus, SubmenusAndTheItemTree) {
  TMenuItem* sub = Create<TMenuItem>(menu);
  sub->SetCaption("More");
  TMenuItem* leaf = Create<TMenuItem>(menu);
  leaf->SetCaption("Leaf");
  sub->Add(leaf);
  // The order is now One, More, separator, Two, Three, so the separator moves from 1 to 2.
  menu->Items()->Insert(1, sub);
  EXPECT_EQ(sub->MenuIndex(), 1);
  EXPECT_EQ(Item(2)->Caption(), "-");
  EXPECT_EQ(leaf->Parent(), sub);
  EXPECT_EQ(leaf->GetParentMenu(), menu);
  EXPECT_THROW(menu->Items()->Add(leaf), EMenuError);  // already in a menu

  HMENU built = menu->Handle();
  HMENU subMenu = GetSubMenu(built, 1);
  ASSERT_NE(subMenu, nullptr);
  EXPECT_EQ(ShownItems(subMenu)[0].text, "Leaf");
  // The way back from a chosen command: the platform knows only the id, and FindItem must find the
  // item even inside a submenu.
  EXPECT_EQ(menu->FindItem(GetMenuItemID(subMenu, 0)), leaf);

  sub->SetMenuIndex(0);
  EXPECT_EQ(Item(0), sub);
  EXPECT_EQ(Item(1)->Caption(), "&One");
  // Delete takes the item out without freeing it, which is why sub can be inspected and added
  // again below.
  menu->Items()->Delete(0);
  EXPECT_EQ(sub->Parent(), nullptr);
  EXPECT_EQ(menu->Items()->Count(), 4);
  // Freeing an item frees its children and leaves its parent.
  menu->Items()->Add(sub);
  // The token reads false once its object is gone, so the test can ask about leaf without touching
  // freed memory.
  TLiveToken leafAlive(leaf);
  sub->Free();
  EXPECT_FALSE(leafAlive);
  EXPECT_EQ(menu->Items()->Count(), 4);
  menu->Items()->Clear();
  EXPECT_EQ(menu->Items()->Count(), 0);
}

TEST_F(Menus, FreeingTheOwnerFreesEveryItemOnce) {
  // The owner frees items that their parent item frees too.
  auto* owner = Create<TComponent>(nullptr);
  auto* popup = Create<TPopupMenu>(owner);
  std::vector<TLiveToken> items;
  TMenuItem* parent = popup->Items();
  for (int i = 0; i < 3; ++i) {
    // Every item is owned by the same component but nested under the one before, three levels
    // deep. Each can therefore be reached for freeing by two routes, and must go only once.
    TMenuItem* item = Create<TMenuItem>(owner);
    item->SetCaption("Level " + std::to_string(i));
    parent->Add(item);
    items.emplace_back(item);
    parent = item;
  }
  TLiveToken popupAlive(popup);
  owner->Free();
  EXPECT_FALSE(popupAlive);
  for (const TLiveToken& item : items) EXPECT_FALSE(item);
}

TEST_F(Menus, ShortCutValues) {
  // 16397 is 16384 + 13: the Ctrl flag plus the code of the Return key. ShortCutToKey below splits
  // the same number again.
  EXPECT_EQ(ShortCut(VK_RETURN, TShiftState{ssCtrl}), 16397);
  EXPECT_EQ(ShortCut('A', TShiftState{ssShift, ssAlt}), 'A' | scShift | scAlt);
  WORD key = 0;
  TShiftState shift;
  ShortCutToKey(16397, key, shift);
  EXPECT_EQ(key, VK_RETURN);
  EXPECT_EQ(shift, TShiftState{ssCtrl});

  // The modifiers come out in the fixed order Shift, Ctrl, Alt, whatever the order in the set, and
  // no shortcut gives an empty text.
  struct {
    TShortCut shortCut;
    const char* text;
  } const cases[] = {
      {ShortCut(VK_RETURN, TShiftState{ssCtrl}), "Ctrl+Enter"},
      {ShortCut('C', TShiftState{ssCtrl}), "Ctrl+C"},
      {ShortCut(VK_F5, TShiftState{ssShift}), "Shift+F5"},
      {ShortCut('S', TShiftState{ssCtrl, ssAlt}), "Ctrl+Alt+S"},
      {ShortCut(VK_INSERT, TShiftState{ssShift, ssCtrl, ssAlt}), "Shift+Ctrl+Alt+Ins"},
      {ShortCut(VK_DELETE, {}), "Del"},
      {ShortCut(VK_ESCAPE, {}), "Esc"},
      {ShortCut(VK_BACK, TShiftState{ssAlt}), "Alt+BkSp"},
      {ShortCut(VK_NEXT, {}), "PgDn"},
      {ShortCut(VK_F12, {}), "F12"},
      {ShortCut('7', {}), "7"},
      {scNone, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortCutToText(c.shortCut), c.text) << c.text;
}

namespace {
class TMenuKeyForm : public TForm {
  KL_CLASS(TMenuKeyForm, TForm)
 public:
  explicit TMenuKeyForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(50, 50, 300, 200);
    edit = Create<TEdit>(this);
    edit->SetParent(this);
    edit->SetBounds(10, 10, 100, 21);
  }
  TEdit* edit;
};
}  // namespace

TEST_F(Menus, AControlsMenuShortcutRunsItsItemThroughTheKeyPipeline) {
  auto* form = Create<TMenuKeyForm>(nullptr);
  Owned<TMenuKeyForm> owned(form);
  form->edit->SetPopupMenu(menu);
  Item(2)->SetShortCut(ShortCut('Q', TShiftState{ssCtrl}));
  Item(3)->SetShortCut(ShortCut('W', TShiftState{ssCtrl}));
  Item(3)->SetEnabled(false);
  form->Show();
  Pump();
  form->edit->SetFocus();
  Pump();

  // A posted key message does not alter the keyboard state, so Ctrl has to be marked as held
  // separately, and released again before the plain letter is tested.
  SetKeyDown(VK_CONTROL, true);
  log.log.clear();
  PostKey('Q');
  EXPECT_TRUE(PumpUntil([&] { return !log.log.empty(); }));
  // No "after close" here: the shortcut runs the item without any menu being shown.
  EXPECT_EQ(log.log, "click Two;");
  // A disabled item's shortcut runs nothing and the key goes on.
  log.log.clear();
  PostKey('W');
  // Nothing is expected to happen, so there is no condition to wait for; the messages are pumped
  // for a short while instead.
  Pump(20);
  EXPECT_EQ(log.log, "");
  SetKeyDown(VK_CONTROL, false);
  // Without Ctrl the letter is typed, not a shortcut (on a loaded machine
  // the typed character may take longer than a fixed pause).
  PostKey('Q');
  EXPECT_TRUE(PumpUntil([&] { return !form->edit->Text().empty(); }));
  EXPECT_EQ(log.log, "");
  EXPECT_EQ(form->edit->Text(), "q");
  form->edit->SetPopupMenu(nullptr);
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredWithTheMenuFont) {
  menu->SetOwnerDraw(true);
  Item(2)->OnMeasureItem = TMenuMeasureItemEvent(&log, &TMenuLog::Measure);
  int width = 0, height = 0;
  Item(2)->MeasureWithMenuFont(width, height);
  EXPECT_EQ(width, 123);
  EXPECT_EQ(height, 31);
  EXPECT_EQ(log.measuredFontName, Screen->MenuFont()->Name());
  // The handler must be given a usable default height, at least the platform's menu bar height,
  // before it sets its own.
  EXPECT_GE(log.defaultHeight, GetSystemMetrics(SM_CYMENU));
  // The built menu is owner-drawn, and the platform asks for the size when
  // it shows the menu.
  EXPECT_TRUE(ShownItems(menu->Handle())[2].type & MFT_OWNERDRAW);
  // Emptied so that the check after the popup can only succeed if the handler was called again,
  // this time through the platform's own request.
  log.measuredFontName.clear();
  PopupWith({VK_ESCAPE});
  EXPECT_EQ(log.measuredFontName, Screen->MenuFont()->Name());
}

TEST_F(Menus, OwnerDrawnItemsDrawTheirStateOrLetTheHandlerDraw) {
  auto* bitmap = Create<TBitmap>();
  bitmap->SetWidth(120);
  bitmap->SetHeight(20);
  HDC dc = bitmap->Canvas()->Handle();
  const TRect r(0, 0, 120, 20);
  Item(2)->DrawItem(bitmap->Canvas(), r, true);
  // A pixel near the corner lies clear of the caption and shows the background alone.
  EXPECT_EQ(GetPixel(dc, 1, 1), static_cast<COLORREF>(ColorToRGB(clHighlight)));
  Item(2)->DrawItem(bitmap->Canvas(), r, false);
  EXPECT_EQ(GetPixel(dc, 1, 1), static_cast<COLORREF>(ColorToRGB(clMenu)));
  // A separator draws an etched line across the middle.
  Item(1)->DrawItem(bitmap->Canvas(), r, false);
  // The item is 20 pixels high, so y 9 is on the line in the middle while y 2 must still be plain
  // background.
  EXPECT_NE(GetPixel(dc, 60, 9), static_cast<COLORREF>(ColorToRGB(clMenu)));
  EXPECT_EQ(GetPixel(dc, 60, 2), static_cast<COLORREF>(ColorToRGB(clMenu)));
  bitmap->Free();
}

// With pictures the slot shows the checked state: a checked picture is
// framed as pressed, a checked item without a picture gets a check mark.
TEST_F(Menus, CheckedItemsShowTheirStateInThePictureSlot) {
  auto* images = Create<TImageList>(nullptr);
  Owned<TImageList> ownedImages(images);
  images->SetSize(16, 16);
  auto* glyph = Create<TBitmap>();
  glyph->SetWidth(16);
  glyph->SetHeight(16);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(TRect(0, 0, 16, 16));
  // The mask colour white does not occur in the all-red glyph, so the whole picture is opaque and
  // its pixels can be tested for red.
  images->AddMasked(glyph, clWhite);
  glyph->Free();
  menu->SetImages(images);
  auto* bitmap = Create<TBitmap>();
  bitmap->SetWidth(120);
  bitmap->SetHeight(20);
  HDC dc = bitmap->Canvas()->Handle();
  const TRect r(0, 0, 120, 20);
  const COLORREF back = ColorToRGB(clMenu), text = ColorToRGB(clMenuText);
  // The slot is 16 pixels wide from x 4, centred: y 2..17; its frame two
  // pixels out.
  auto count = [&](int AFrom, int ATo, COLORREF AColor) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = AFrom; x < ATo; ++x) n += GetPixel(dc, x, y) == AColor;
    return n;
  };
  // The frame needs both a picture and the checked state; the mark needs the checked state and no
  // picture. The four rows cover every combination.
  struct {
    int image;
    bool checked;
    bool frame, mark;
  } cases[] = {{0, false, false, false},
               {0, true, true, false},
               {-1, false, false, false},
               {-1, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "image " << c.image << " checked " << c.checked);
    Item(2)->SetImageIndex(c.image);
    Item(2)->SetChecked(c.checked);
    Item(2)->DrawItem(bitmap->Canvas(), r, false);
    // The frame lies two pixels outside a slot that starts at x 4 and y 2, so its left edge is at
    // x 2 and its top edge at y 0.
    EXPECT_EQ(GetPixel(dc, 2, 10) != back, c.frame) << "the frame's left edge";
    EXPECT_EQ(GetPixel(dc, 10, 0) != back, c.frame) << "the frame's top edge";
    // Only the slot's columns 4 to 19 are counted, so the caption's pixels do not pass for a mark.
    // A minimum is used because the exact shape is not fixed.
    EXPECT_EQ(count(4, 20, text) >= 15, c.mark) << "the check mark";
    EXPECT_EQ(GetPixel(dc, 12, 10) == COLORREF(ColorToRGB(clRed)), c.image >= 0) << "the picture";
  }
  bitmap->Free();
}

TEST_F(Menus, ImagesMakeTheItemsOwnerDrawnAndAreForgottenWhenFreed) {
  auto* images = Create<TImageList>(nullptr);
  menu->SetImages(images);
  Item(0)->SetImageIndex(0);
  EXPECT_TRUE(ShownItems(menu->Handle())[0].type & MFT_OWNERDRAW);
  int width = 0, height = 0;
  Item(0)->MeasureWithMenuFont(width, height);
  int plainWidth = 0;
  images->Free();
  // The menu must drop its reference when the list is freed; the calls after this would otherwise
  // use a dead object.
  EXPECT_EQ(menu->Images(), nullptr);
  Item(0)->MeasureWithMenuFont(plainWidth, height);
  // With the picture the item is 22 pixels wider, 16 + 6; once the list is gone it measures as a
  // plain item again.
  EXPECT_EQ(width, plainWidth + 16 + 6);
  EXPECT_FALSE(ShownItems(menu->Handle())[0].type & MFT_OWNERDRAW);
}

TEST_F(Menus, ContextPopupShowsTheControlsMenuForIt) {
  auto* form = Create<TMenuKeyForm>(nullptr);
  Owned<TMenuKeyForm> owned(form);
  form->edit->SetPopupMenu(menu);
  form->Show();
  Pump();
  TMenuScript script;
  script.keys = {VK_DOWN, VK_RETURN};
  gMenuScript = &script;
  log.script = &script;
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, MenuScriptHook, nullptr, GetCurrentThreadId());
  log.log.clear();
  // WM_CONTEXTMENU carries screen coordinates, so the point inside the edit is converted first.
  TPoint at = form->edit->ClientToScreen(TPoint(5, 5));
  // The send returns only after the menu has closed, so the hook can be removed right behind it.
  SendMessageA(form->edit->WindowHandle(), WM_CONTEXTMENU,
               reinterpret_cast<WPARAM>(form->edit->WindowHandle()), MAKELPARAM(at.X, at.Y));
  UnhookWindowsHookEx(hook);
  gMenuScript = nullptr;
  log.script = nullptr;
  // There is no "returned;" because that marker comes from PopupWith, which is not used here.
  EXPECT_EQ(log.log, "popup 0;click &One after close;");
  EXPECT_EQ(menu->PopupComponent(), form->edit);
  form->edit->SetPopupMenu(nullptr);
  // Freeing the form takes the edit with it, and the menu, which outlives both, must not keep
  // pointing to the edit.
  owned->Free();
  EXPECT_EQ(menu->PopupComponent(), nullptr);
}
