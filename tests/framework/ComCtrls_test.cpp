// Status bar, page control and rich edit box over the common controls:
// panels read back from the window, an owner-drawn panel, the pages and
// their tabs, and the rich edit box's loading, formats, search and
// notifications.
#include "ComCtrls.h"

#include <fstream>

#include "FormsFixture.h"
#include "GraphicsSurface.h"
#include "ScratchFolder.h"

namespace {

class ComCtrlsTest : public FormControlsTest {};

// Stands in for the form's handlers: the events under test are bound to its methods, which count
// calls or keep the last arguments, so a test can read afterwards what the control reported.
class TRecorder : public TObject {
  KL_CLASS(TRecorder, TObject)
 public:
  void DrawPanel(TStatusBar* Bar, TStatusPanel* Panel, const TRect& Rect) {
    panel = Panel;
    rect = Rect;
    // The lime fill is the mark that the owner-draw test later looks for in the painted pixels, as
    // RGB(0, 255, 0).
    Bar->Canvas()->Brush()->SetColor(clLime);
    Bar->Canvas()->FillRect(Rect);
  }
  void Changed(TObject*) { ++changes; }
  void SelChanged(TObject*) { ++selChanges; }
  void Changing(TObject*, bool& Allow) {
    // Counted before the answer is given, so a refused change counts as well as an allowed one.
    ++changing;
    Allow = allow;
  }
  TStatusPanel* panel = nullptr;
  TRect rect;
  int changes = 0, selChanges = 0, changing = 0;
  bool allow = true;
};

// Asks the window itself, not the panel objects, so a text that never reached the window shows up.
// SB_GETTEXTA takes no buffer size: a panel text used here has to stay below 256 characters.
AnsiString PartText(TStatusBar* bar, int i) {
  char buffer[256] = {};
  SendMessageA(bar->Handle(), SB_GETTEXTA, i, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

TEST_F(ComCtrlsTest, StatusBarPanelsAreTheWindowsParts) {
  auto* bar = Make<TStatusBar>();
  struct {
    const char* text;
    int width;
  } panels[] = {{"one", 50}, {"two", 80}, {"three", 100}};
  for (const auto& p : panels) {
    TStatusPanel* panel = bar->Panels()->Add();
    panel->SetText(p.text);
    panel->SetWidth(p.width);
  }
  EXPECT_EQ(bar->Panels()->Count(), 3);
  int edges[4] = {};
  // SB_GETPARTS answers the number of parts and fills in right edges, not widths: 50, then 50 + 80
  // = 130. The last edge is -1, which means "up to the end of the bar", so the third panel's width
  // of 100 does not appear.
  ASSERT_EQ(SendMessageA(bar->Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 3);
  EXPECT_EQ(edges[0], 50);
  EXPECT_EQ(edges[1], 130);
  EXPECT_EQ(edges[2], -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PartText(bar, i), panels[i].text) << i;

  // Changes reach the window at once.
  bar->Panels()->Items(1)->SetText("changed");
  EXPECT_EQ(PartText(bar, 1), "changed");
  bar->Panels()->Items(0)->SetWidth(70);
  SendMessageA(bar->Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges));
  // The first panel's new width shifts the second edge too: 70 + 80 = 150.
  EXPECT_EQ(edges[1], 150);
  bar->Panels()->Items(2)->SetBevel(pbRaised);
  // The low word of the answer is the text's length, the high word the drawing type, where a
  // raised bevel shows as SBT_POPOUT.
  EXPECT_EQ(HIWORD(SendMessageA(bar->Handle(), SB_GETTEXTLENGTHA, 2, 0)) & SBT_POPOUT, SBT_POPOUT);

  // The panels survive a recreated window.
  bar->SetSizeGrip(false);
  EXPECT_FALSE(GetWindowLongPtrA(bar->Handle(), GWL_STYLE) & SBARS_SIZEGRIP);
  // With a count of 0 and no array the message just answers how many parts there are.
  EXPECT_EQ(SendMessageA(bar->Handle(), SB_GETPARTS, 0, 0), 3);
  EXPECT_EQ(PartText(bar, 2), "three");

  bar->SetSimplePanel(true);
  bar->SetSimpleText("simple");
  EXPECT_TRUE(SendMessageA(bar->Handle(), SB_ISSIMPLE, 0, 0));
  EXPECT_EQ(PartText(bar, 0), "simple");  // a simple bar reads its one part
}

TEST_F(ComCtrlsTest, OwnerDrawnPanelReachesOnDrawPanel) {
  auto* bar = Make<TStatusBar>();
  bar->SetSizeGrip(false);
  bar->SetBounds(0, 0, 200, 20);
  bar->Panels()->Add()->SetWidth(50);
  TStatusPanel* drawn = bar->Panels()->Add();
  drawn->SetWidth(60);
  drawn->SetStyle(psOwnerDraw);
  // A third panel follows because the last part runs to the end of the bar. As the middle one, the
  // drawn panel keeps its 60 pixels, from 50 to 110.
  bar->Panels()->Add();
  TRecorder rec;
  bar->OnDrawPanel = TDrawPanelEvent(&rec, &TRecorder::DrawPanel);
  // The bar draws its parts only while it is visible.
  form->Show();
  DibSurface s(200, 20);
  bar->PaintTo(s.DC(), 0, 0);
  EXPECT_EQ(rec.panel, drawn);
  // Bounds instead of exact values, since the bar may take borders and gaps off the part's
  // rectangle.
  EXPECT_GE(rec.rect.Left, 50);
  EXPECT_LE(rec.rect.Right, 110);
  // Samples the middle of the rectangle the handler was given; x = 25 below lies in the first
  // panel, which the handler must not have painted.
  EXPECT_EQ(s.At((rec.rect.Left + rec.rect.Right) / 2, 10), RGB(0, 255, 0));
  EXPECT_NE(s.At(25, 10), RGB(0, 255, 0));
}

AnsiString TabText(TPageControl* pc, int i) {
  char buffer[64] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = sizeof(buffer);
  SendMessageA(pc->Handle(), TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
  return buffer;
}

TEST_F(ComCtrlsTest, PageControlPagesAndTabs) {
  auto* pc = Make<TPageControl>();
  pc->SetBounds(0, 0, 300, 200);
  TTabSheet* sheets[3];
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    sheets[i] = Create<TTabSheet>(form);
    sheets[i]->SetPageControl(pc);
    sheets[i]->SetCaption(names[i]);
  }
  // Joins the captions in the order the window has its tabs. With captions of one letter, a single
  // string shows order, hidden tabs and renaming together.
  auto tabs = [&] {
    AnsiString all;
    int n = static_cast<int>(SendMessageA(pc->Handle(), TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) all += TabText(pc, i);
    return all;
  };
  auto cursel = [&] { return static_cast<int>(SendMessageA(pc->Handle(), TCM_GETCURSEL, 0, 0)); };
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->Pages(1), sheets[1]);
  EXPECT_EQ(sheets[2]->PageControl(), pc);
  EXPECT_EQ(tabs(), "ABC");

  // The steps build on each other, so their order matters. Page indexes count hidden pages, tab
  // indexes do not: with A hidden, B is still page 1 but tab 0. Moving C to the front makes the
  // pages C, A, B and the tabs "CB", so the active B becomes page 2 and tab 1.
  struct Step {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and get the page control and the
    // sheets as arguments.
    void (*run)(TPageControl*, TTabSheet**);
    const char* tabs;
    int active;  // page index of the active page
    int tabSelected;
    int pageIndexOfB;
  } steps[] = {
      {"activate B", [](TPageControl* p, TTabSheet** s) { p->SetActivePage(s[1]); }, "ABC", 1, 1,
       1},
      {"hide A's tab", [](TPageControl*, TTabSheet** s) { s[0]->SetTabVisible(false); }, "BC", 1, 0,
       1},
      {"C first", [](TPageControl*, TTabSheet** s) { s[2]->SetPageIndex(0); }, "CB", 2, 1, 2},
      {"by index", [](TPageControl* p, TTabSheet**) { p->SetActivePageIndex(0); }, "CB", 0, 0, 2},
      {"A shown again", [](TPageControl*, TTabSheet** s) { s[0]->SetTabVisible(true); }, "CAB", 0,
       0, 2},
      {"rename", [](TPageControl*, TTabSheet** s) { s[0]->SetCaption("a"); }, "CaB", 0, 0, 2},
      {"recreated",
       [](TPageControl* p, TTabSheet**) {
         HWND before = p->Handle();
         p->RecreateWnd();
         // Without a new handle the row would pass on the old window's tabs and prove nothing
         // about rebuilding them.
         EXPECT_NE(p->Handle(), before);
       },
       "CaB", 0, 0, 2},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    st.run(pc, sheets);
    EXPECT_EQ(tabs(), st.tabs);
    EXPECT_EQ(pc->ActivePageIndex(), st.active);
    EXPECT_EQ(cursel(), st.tabSelected);
    EXPECT_EQ(sheets[1]->PageIndex(), st.pageIndexOfB);
    // Only the active page shows.
    for (TTabSheet* s : sheets) EXPECT_EQ(s->Visible(), s == pc->ActivePage()) << s->Caption();
  }
  // The active page fills the display area inside the tabs.
  TRect r = pc->ActivePage()->BoundsRect();
  // The strip of tabs takes more than 10 pixels at the top, and the border keeps the page's right
  // edge inside the control's 300.
  EXPECT_GT(r.Top, 10);
  EXPECT_LT(r.Right, 300);
}

TEST_F(ComCtrlsTest, PageControlFollowsTheTabsNotifications) {
  auto* pc = Make<TPageControl>();
  pc->SetBounds(0, 0, 300, 200);
  auto* a = Create<TTabSheet>(form);
  a->SetPageControl(pc);
  auto* b = Create<TTabSheet>(form);
  b->SetPageControl(pc);
  pc->SetActivePage(a);
  TRecorder rec;
  pc->OnChange = TNotifyEvent(&rec, &TRecorder::Changed);
  pc->OnChanging = TTabChangingEvent(&rec, &TRecorder::Changing);
  // A common control sends WM_NOTIFY to its parent, so the message goes to the form and has to
  // find its way from there to the page control. The result is the reply the tab control would
  // get.
  auto notify = [&](UINT code) {
    NMHDR hdr{pc->Handle(), 0, code};
    return SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
  };
  rec.allow = false;
  // The reply is the reverse of Allow: a nonzero answer to TCN_SELCHANGING forbids the change.
  EXPECT_EQ(notify(TCN_SELCHANGING), 1);
  rec.allow = true;
  EXPECT_EQ(notify(TCN_SELCHANGING), 0);
  // TCM_SETCURSEL moves the selection without sending notifications, so TCN_SELCHANGE is sent by
  // hand after it, in the order a click would give: the tab is already selected when the page
  // control hears of it.
  SendMessageA(pc->Handle(), TCM_SETCURSEL, 1, 0);
  notify(TCN_SELCHANGE);
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_TRUE(b->Visible());
  EXPECT_FALSE(a->Visible());
  // Activating the first page came before the handler was attached and is not in this count.
  EXPECT_EQ(rec.changes, 1);
  EXPECT_EQ(rec.changing, 2);
  // The active page going away hands over to another.
  b->Free();
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePage(), a);
  EXPECT_TRUE(a->Visible());
}

TEST_F(ComCtrlsTest, RichEditLoadsPlainAndRichText) {
  ScratchFolder dir;
  std::string plain = dir / "log.txt", rich = dir / "text.rtf";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded. Binary mode keeps the \r\n as written.
  std::ofstream(plain, std::ios::binary) << "line one\r\nline two\r\n";
  std::ofstream(rich, std::ios::binary) << "{\\rtf1\\ansi {\\b bold} plain\\par second}";
  auto* edit = Make<TRichEdit>();
  edit->Lines()->LoadFromFile(plain);
  // The line break at the end closes the second line and does not open a third.
  EXPECT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(1), "line two");

  edit->Lines()->LoadFromFile(rich);
  EXPECT_EQ(edit->Lines()->Strings(0), "bold plain");
  EXPECT_EQ(edit->Lines()->Strings(1), "second");
  edit->SetSelStart(0);
  edit->SetSelLength(4);
  EXPECT_TRUE(edit->SelAttributes()->Style().Contains(fsBold));
  // "bold plain": the bold group covers offsets 0 to 3, the space is at 4, and "plain" takes 5 to
  // 9.
  edit->SetSelStart(5);
  edit->SetSelLength(5);
  EXPECT_FALSE(edit->SelAttributes()->Style().Contains(fsBold));
}

TEST_F(ComCtrlsTest, RichEditFormatsSearchAndNotifications) {
  auto* edit = Make<TRichEdit>();
  // Creates the window before the handlers are attached, so nothing raised by its creation gets
  // into the counts.
  edit->HandleNeeded();
  TRecorder rec;
  edit->OnChange = TNotifyEvent(&rec, &TRecorder::Changed);
  edit->OnSelectionChange = TNotifyEvent(&rec, &TRecorder::SelChanged);
  edit->SetText("one two Three two");
  EXPECT_EQ(rec.changes, 1);

  edit->SetSelStart(4);
  edit->SetSelLength(3);
  // A lower bound, as setting the start and the length may each report a change of selection.
  EXPECT_GE(rec.selChanges, 1);
  edit->SelAttributes()->SetColor(clRed);
  CHARFORMAT2A f{};
  f.cbSize = sizeof(f);
  SendMessageA(edit->Handle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
  // For a selection, dwMask names the attributes that are the same throughout. CFM_COLOR being set
  // means the three letters share one colour, which makes crTextColor valid.
  EXPECT_TRUE(f.dwMask & CFM_COLOR);
  EXPECT_EQ(f.crTextColor, RGB(255, 0, 0));
  EXPECT_EQ(edit->SelAttributes()->Color(), clRed);
  edit->SetSelStart(0);
  edit->SetSelLength(3);
  EXPECT_NE(edit->SelAttributes()->Color(), clRed);

  // In "one two Three two" the words begin at 0, 4, 8 and 14, and the text has 17 characters. The
  // result counts from the start of the text, not of the range: searching from 5 skips the first
  // "two" and gives 14. The range 0 to 6 ends before the last letter of the first "two", so the
  // answer is -1.
  struct Case {
    const char* text;
    int start, length;
    TSearchTypes options;
    int found;
  } cases[] = {
      {"two", 0, 17, {}, 4},   {"two", 5, 12, {}, 14},
      {"three", 0, 17, {}, 8}, {"three", 0, 17, {stMatchCase}, -1},
      {"tw", 0, 17, {}, 4},    {"tw", 0, 17, {stWholeWord}, -1},
      {"two", 0, 6, {}, -1},  // not inside the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.start);
    EXPECT_EQ(edit->FindText(c.text, c.start, c.length, c.options), c.found);
  }

  // Text, colours, selection and the modified flag survive a recreated window.
  edit->SetSelStart(4);
  edit->SetSelLength(3);
  edit->SetModified(true);
  // Kept to prove that switching the word wrap really replaced the window; otherwise the checks
  // after it would read the old one.
  HWND before = edit->Handle();
  edit->SetWordWrap(false);
  EXPECT_NE(edit->Handle(), before);
  EXPECT_EQ(edit->Text(), "one two Three two");
  EXPECT_EQ(edit->SelStart(), 4);
  EXPECT_EQ(edit->SelLength(), 3);
  EXPECT_TRUE(edit->Modified());
  EXPECT_EQ(edit->SelAttributes()->Color(), clRed);
  // The scrolling messages go to the window.
  edit->Perform(EM_LINESCROLL, 0, 1);
  edit->Perform(EM_SCROLLCARET, 0, 0);
}

}  // namespace

namespace {

// Long files come in whole (beyond the window's default limit of 32767
// characters), rich text through the window's stream in several pieces.
TEST_F(ComCtrlsTest, RichEditLoadsFilesBeyondItsDefaultLimit) {
  ScratchFolder dir;
  std::string path = dir / "long.txt";
  {
    // The inner block closes the file before the edit box reads it.
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 2500; ++i) out << "line " << i << " of a long access log\r\n";
  }
  auto* edit = Make<TRichEdit>();
  // Read-only stops typing; loading from code still has to work.
  edit->SetReadOnly(true);
  edit->Lines()->LoadFromFile(path);
  // The file has 78,890 bytes. Even with a line break counted as one character 76,390 remain, more
  // than twice the default limit.
  EXPECT_GT(edit->GetTextLen(), 75000);
  EXPECT_EQ(edit->Lines()->Count(), 2500);
  std::string rich = dir / "long.rtf";
  {
    std::ofstream out(rich, std::ios::binary);
    // Here \par ends a line, so the 2,000 numbered lines get the indexes 0 to 1999 and "end"
    // follows at 2000.
    out << "{\\rtf1\\ansi ";
    for (int i = 0; i < 2000; ++i) out << "line " << i << " of a long access log\\par ";
    out << "end}";
  }
  edit->Lines()->LoadFromFile(rich);
  EXPECT_EQ(edit->Lines()->Strings(1999), "line 1999 of a long access log");
  EXPECT_EQ(edit->Lines()->Strings(2000), "end");
  // Loads plain text again over rich text, so the last line shows both that the old content was
  // replaced and that the length still fits.
  edit->Lines()->LoadFromFile(path);
  EXPECT_EQ(edit->Lines()->Strings(2499), "line 2499 of a long access log");
}

}  // namespace

namespace {

// A bar that paints its own grip over the window's.
class TGripBar : public TStatusBar {
  KL_CLASS(TGripBar, TStatusBar)
 public:
  using TStatusBar::TStatusBar;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    TRect r = ClientRect();
    Canvas()->Brush()->SetColor(clFuchsia);
    // On a bar of 200 by 20 this covers x from 184 to 198 and y from 2 to 17, as FillRect leaves
    // out the right and bottom edges. The test samples inside it at 192 and outside it at 100.
    Canvas()->FillRect(TRect(r.Right - 16, r.Top + 2, r.Right - 1, r.Bottom - 2));
  }
};

TEST_F(ComCtrlsTest, StatusBarPaintHookDrawsOverTheBar) {
  auto* bar = Make<TGripBar>();
  // Without alignment the bar keeps the bounds set next, on which the sampled pixels depend.
  bar->SetAlign(alNone);
  bar->SetBounds(0, 0, 200, 20);
  bar->Panels()->Add()->SetText("text");
  form->Show();
  DibSurface s(200, 20);
  bar->PaintTo(s.DC(), 0, 0);
  EXPECT_EQ(bar->paints, 1);
  EXPECT_EQ(s.At(192, 10), RGB(255, 0, 255));
  EXPECT_NE(s.At(100, 10), RGB(255, 0, 255));
  // The window's own painting goes the same way.
  bar->paints = 0;
  bar->Invalidate();
  // Update has the invalidated window painted at once, without waiting for the message loop, so
  // the count is final when it is checked.
  bar->Update();
  EXPECT_EQ(bar->paints, 1);
}

}  // namespace
