// The dialog components over the user-interface service: what each dialog
// hands the platform, what it takes back, and one real file dialog that a
// hook closes.
#include "Dialogs.h"

#include <string>

#include "FileUtils.h"
#include "FormsFixture.h"
#include "ScratchFolder.h"

namespace {

// A scripted service that also keeps copies of the structures it was given.
class TCapturingUIService : public TScriptedUIService {
  KL_CLASS(TCapturingUIService, TScriptedUIService)
 public:
  // The structure is copied before the base class answers, because the answer may be written back
  // into the same structure. That way fileIn holds the name the dialog sent, not the one it gets
  // back.
  bool OpenFileDialog(OPENFILENAMEA& Params) override {
    Capture(Params);
    return TScriptedUIService::OpenFileDialog(Params);
  }
  bool SaveFileDialog(OPENFILENAMEA& Params) override {
    Capture(Params);
    return TScriptedUIService::SaveFileDialog(Params);
  }
  // Records what the dialog sent, then plays a user who accepts: on top of the scripted answer it
  // sets italic, a height of -24 and a green colour. A cancelled request returns before these
  // edits and leaves the structure without them.
  bool FontDialog(CHOOSEFONTA& Params) override {
    fontIn = *Params.lpLogFont;
    fontFlags = Params.Flags;
    fontColorIn = Params.rgbColors;
    fontMax = Params.nSizeMax;
    if (!TScriptedUIService::FontDialog(Params)) return false;
    Params.lpLogFont->lfItalic = TRUE;
    Params.lpLogFont->lfHeight = -24;
    Params.rgbColors = RGB(0, 128, 0);
    return true;
  }
  bool ColorDialog(CHOOSECOLORA& Params) override {
    colorIn = Params.rgbResult;
    colorFlags = Params.Flags;
    return TScriptedUIService::ColorDialog(Params);
  }

  std::string filter;  // the list with its NULs
  std::string initialDir, title, defaultExt, fileIn;
  DWORD flags = 0, filterIndex = 0;
  LOGFONTA fontIn{};
  DWORD fontFlags = 0;
  COLORREF fontColorIn = 0;
  INT fontMax = 0;
  COLORREF colorIn = 0;
  DWORD colorFlags = 0;

 private:
  // Copies the strings instead of keeping the pointers, so a test can still compare them after
  // Execute has returned. A null string pointer is stored as an empty string, since a std::string
  // must not be built from null.
  void Capture(const OPENFILENAMEA& p) {
    filter.clear();
    // The filter is a run of NUL-terminated strings closed by an empty one, so it is walked piece
    // by piece; a plain string copy would stop after the first piece.
    if (const char* f = p.lpstrFilter)
      while (*f) {
        std::size_t n = strlen(f) + 1;
        filter.append(f, n);
        f += n;
      }
    // Adds the closing NUL that the loop stops on. A null filter stays empty here, while a filter
    // with no pieces becomes a single NUL.
    if (p.lpstrFilter) filter.push_back('\0');
    initialDir = p.lpstrInitialDir ? p.lpstrInitialDir : "";
    title = p.lpstrTitle ? p.lpstrTitle : "";
    defaultExt = p.lpstrDefExt ? p.lpstrDefExt : "";
    fileIn = p.lpstrFile ? p.lpstrFile : "";
    flags = p.Flags;
    filterIndex = p.nFilterIndex;
  }
};

class Dialogs : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Installed after the base set-up, so this service is the one in force whatever the base has
    // set.
    SetUIService(&capture);
  }
  TCapturingUIService capture;
};

}  // namespace

TEST_F(Dialogs, ShowMessageAndMessageDlgGoThroughTheService) {
  capture.Answer(TScriptedUIService::ukMessageDlg, mrNo);
  EXPECT_EQ(MessageDlg("Delete it?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0), mrNo);
  auto requests = capture.RequestsOf(TScriptedUIService::ukMessageDlg);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Text, "Delete it?");
  // The buttons travel in the request as the integer form of their set.
  EXPECT_EQ(requests[0].Flags, TMsgDlgButtons({mbYes, mbNo}).ToInt());

  capture.Answer(TScriptedUIService::ukMessageBox, IDOK);
  ShowMessage("Master Password Changed!");
  auto boxes = capture.RequestsOf(TScriptedUIService::ukMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Master Password Changed!");
  EXPECT_EQ(boxes[0].Caption, Application->Title());
  // The mask keeps just the button layout, so an icon or another style bit in the flags does not
  // affect the comparison.
  EXPECT_EQ(boxes[0].Flags & MB_TYPEMASK, unsigned(MB_OK));
}

TEST_F(Dialogs, OpenDialogBuildsThePlatformRequestAndTakesTheFile) {
  auto* dialog = Create<TOpenDialog>(nullptr);
  Owned<TOpenDialog> owned(dialog);
  dialog->SetFilter("a|*.x|b|*.y");
  dialog->SetFilterIndex(2);
  dialog->SetInitialDir("C:\\data");
  dialog->SetTitle("Open a file");
  dialog->SetDefaultExt("flt");
  dialog->SetFileName("old.flt");
  dialog->SetOptions(TOpenOptions{ofFileMustExist, ofHideReadOnly});
  // One answer is queued for two calls of Execute: the first takes it, and the second finds none
  // and counts as cancelled.
  capture.Answer(TScriptedUIService::ukFile, 1, "C:\\data\\new.flt");

  ASSERT_TRUE(dialog->Execute());
  // The length is given because the literal contains NULs: 2 + 4 + 2 + 4 characters for the four
  // pieces and 1 for the closing NUL make 13.
  EXPECT_EQ(capture.filter, std::string("a\0*.x\0b\0*.y\0\0", 13));
  EXPECT_EQ(capture.filterIndex, 2u);
  EXPECT_EQ(capture.initialDir, "C:\\data");
  EXPECT_EQ(capture.title, "Open a file");
  EXPECT_EQ(capture.defaultExt, "flt");
  EXPECT_EQ(capture.fileIn, "old.flt");
  EXPECT_TRUE(capture.flags & OFN_FILEMUSTEXIST);
  EXPECT_TRUE(capture.flags & OFN_HIDEREADONLY);
  // Options left out of the set must not turn up as flags; one test of the combined mask covers
  // the three.
  EXPECT_FALSE(capture.flags & (OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLESIZING));
  EXPECT_EQ(dialog->FileName(), "C:\\data\\new.flt");
  EXPECT_EQ(capture.RequestsOf(TScriptedUIService::ukFile)[0].Caption, "open");

  // Cancelled: the values stay.
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(dialog->FileName(), "C:\\data\\new.flt");
}

TEST_F(Dialogs, OptionsMapToTheirFlags) {
  struct {
    TOpenOption option;
    DWORD flag;
  } const cases[] = {{ofOverwritePrompt, OFN_OVERWRITEPROMPT},
                     {ofHideReadOnly, OFN_HIDEREADONLY},
                     {ofEnableSizing, OFN_ENABLESIZING},
                     {ofPathMustExist, OFN_PATHMUSTEXIST},
                     {ofFileMustExist, OFN_FILEMUSTEXIST}};
  // Options go in one at a time and are compared for equality, so a flag added on the side would
  // fail too.
  for (const auto& c : cases) EXPECT_EQ(OpenOptionsToFlags(TOpenOptions{c.option}), c.flag);
  EXPECT_EQ(FilterToDoubleNulList(""), "");
}

TEST_F(Dialogs, SaveDialogAsksForSaving) {
  auto* dialog = Create<TSaveDialog>(nullptr);
  Owned<TSaveDialog> owned(dialog);
  dialog->SetOptions(TOpenOptions{ofOverwritePrompt});
  capture.Answer(TScriptedUIService::ukFile, 1, "C:\\out\\report.htm");
  ASSERT_TRUE(dialog->Execute());
  // Open and save requests share the kind ukFile; the caption tells them apart.
  EXPECT_EQ(capture.RequestsOf(TScriptedUIService::ukFile)[0].Caption, "save");
  EXPECT_TRUE(capture.flags & OFN_OVERWRITEPROMPT);
  EXPECT_EQ(dialog->FileName(), "C:\\out\\report.htm");
}

TEST_F(Dialogs, FontDialogCarriesTheFontInAndOut) {
  auto* dialog = Create<TFontDialog>(nullptr);
  Owned<TFontDialog> owned(dialog);
  dialog->Font()->SetName("Arial");
  dialog->Font()->SetSize(10);
  dialog->Font()->SetColor(clRed);
  dialog->SetOptions(TFontDialogOptions{fdEffects, fdForceFontExist});
  dialog->SetMaxFontSize(18);
  // The scripted text comes back as the face name; the italic style, height and colour come from
  // the override of FontDialog above.
  capture.Answer(TScriptedUIService::ukFont, 1, "Courier New");

  ASSERT_TRUE(dialog->Execute());
  EXPECT_STREQ(capture.fontIn.lfFaceName, "Arial");
  EXPECT_EQ(capture.fontColorIn, RGB(255, 0, 0));
  EXPECT_TRUE(capture.fontFlags & CF_EFFECTS);
  EXPECT_TRUE(capture.fontFlags & CF_FORCEFONTEXIST);
  // No option in the set asks for this flag. It has to come from the maximum size of 18, because
  // Windows reads nSizeMax just when CF_LIMITSIZE is set.
  EXPECT_TRUE(capture.fontFlags & CF_LIMITSIZE);
  EXPECT_EQ(capture.fontMax, 18);
  EXPECT_EQ(dialog->Font()->Name(), "Courier New");
  EXPECT_EQ(dialog->Font()->Height(), -24);
  EXPECT_TRUE(dialog->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(dialog->Font()->Color(), static_cast<TColor>(RGB(0, 128, 0)));

  // Cancelled: the font stays.
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(dialog->Font()->Name(), "Courier New");
}

TEST_F(Dialogs, ColorDialogCarriesTheColourInAndOut) {
  auto* dialog = Create<TColorDialog>(nullptr);
  Owned<TColorDialog> owned(dialog);
  dialog->SetColor(clBtnFace);
  capture.AnswerColor(RGB(1, 2, 3));
  ASSERT_TRUE(dialog->Execute());
  // clBtnFace names a system colour and is not itself an RGB value, so it must be resolved before
  // the platform gets it.
  EXPECT_EQ(capture.colorIn, static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  // Without CC_RGBINIT Windows would ignore rgbResult as the initial choice.
  EXPECT_TRUE(capture.colorFlags & CC_RGBINIT);
  EXPECT_EQ(dialog->Color(), static_cast<TColor>(RGB(1, 2, 3)));
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(dialog->Color(), static_cast<TColor>(RGB(1, 2, 3)));
}

// Each row pairs an option set with the outcome. With sdPrompt a missing folder leads to a
// question, and No refuses the choice; without it the folder is made silently. With sdAllowCreate
// alone the missing folder is accepted but not created.
TEST_F(Dialogs, SelectDirectoryCreatesTheFolderAfterAsking) {
  ScratchFolder scratch;
  AnsiString wanted = scratch.Path() + "\\backup\\new";
  struct {
    TSelectDirOpts options;
    int answer;  // to the question, when one is asked
    bool chosen;
    bool created;
    std::size_t questions;
  } const cases[] = {
      {TSelectDirOpts{sdAllowCreate, sdPerformCreate, sdPrompt}, mrYes, true, true, 1},
      {TSelectDirOpts{sdAllowCreate, sdPerformCreate, sdPrompt}, mrNo, false, false, 1},
      {TSelectDirOpts{sdAllowCreate, sdPerformCreate}, 0, true, true, 0},
      {TSelectDirOpts{sdAllowCreate}, 0, true, false, 0},
  };
  for (const auto& c : cases) {
    // Undoes the previous round, since a folder left by the first row would make the second find
    // it existing. Just the innermost folder goes; its parent "backup" may stay. In the first
    // round there is nothing to remove and the failure does not matter.
    RemoveDirectoryA(wanted.c_str());
    // Forgets the requests of the previous round, so the counts and the index 0 below refer to
    // this one.
    capture.Clear();
    capture.Answer(TScriptedUIService::ukFolder, 1, wanted);
    if (c.questions) capture.Answer(TScriptedUIService::ukMessageDlg, c.answer);
    // The variable works both ways: it holds the starting folder, which must reach the platform as
    // the request's text, and receives the chosen one.
    AnsiString folder = scratch.Path();
    EXPECT_EQ(SelectDirectory(folder, c.options, 0), c.chosen);
    EXPECT_EQ(DirectoryExists(wanted), c.created);
    EXPECT_EQ(capture.RequestsOf(TScriptedUIService::ukMessageDlg).size(), c.questions);
    EXPECT_EQ(capture.RequestsOf(TScriptedUIService::ukFolder)[0].Text, scratch.Path());
    if (c.chosen) {
      EXPECT_EQ(folder, wanted);
    }
  }
  // An existing folder is taken as it is.
  capture.Clear();
  capture.Answer(TScriptedUIService::ukFolder, 1, scratch.Path());
  AnsiString folder;
  EXPECT_TRUE(SelectDirectory(folder, TSelectDirOpts{sdPrompt}, 0));
  EXPECT_EQ(folder, scratch.Path());
  EXPECT_TRUE(capture.RequestsOf(TScriptedUIService::ukMessageDlg).empty());
}

namespace {
// Closes the first dialog window that is activated with IDCANCEL.
HHOOK gCancelHook = nullptr;
int gDialogsCancelled = 0;
// Watches window activations on the thread. For HCBT_ACTIVATE, WParam is the handle of the window
// about to become active, and "#32770" is the system's class name for dialog boxes.
LRESULT CALLBACK CancelDialogHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HCBT_ACTIVATE) {
    HWND wnd = reinterpret_cast<HWND>(WParam);
    char cls[32] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (std::string(cls) == "#32770") {
      ++gDialogsCancelled;
      // Posted, not sent, so the activation can finish first and the dialog handles the cancel in
      // its own message loop.
      PostMessageA(wnd, WM_COMMAND, IDCANCEL, 0);
    }
  }
  // The result of the next hook is passed on, because a nonzero return from this kind of hook
  // would forbid the activation.
  return CallNextHookEx(gCancelHook, Code, WParam, LParam);
}
}  // namespace

TEST_F(Dialogs, ARealFileDialogClosedByTheHookReturnsFalse) {
  SetUIService(nullptr);  // the platform's own dialog
  auto* dialog = Create<TOpenDialog>(nullptr);
  Owned<TOpenDialog> owned(dialog);
  dialog->SetFilter("Text files|*.txt|All|*.*");
  dialog->SetFileName("keep.txt");
  gDialogsCancelled = 0;
  // Limited to the current thread, which is also why no module handle is needed. Execute blocks in
  // the dialog's own loop, so the hook must be in place beforehand.
  gCancelHook = SetWindowsHookExA(WH_CBT, CancelDialogHook, nullptr, GetCurrentThreadId());
  bool accepted = dialog->Execute();
  // Removed as soon as Execute returns, so later windows of this thread are not cancelled as well.
  UnhookWindowsHookEx(gCancelHook);
  gCancelHook = nullptr;
  EXPECT_FALSE(accepted);
  EXPECT_EQ(gDialogsCancelled, 1);
  EXPECT_EQ(dialog->FileName(), "keep.txt");
}

TEST_F(Dialogs, EveryButtonSetHasAMessageBoxLayout) {
  struct Case {
    TMsgDlgButtons buttons;
    UINT flags;
    // Windows has no Yes/Cancel layout. That pair borrows MB_OKCANCEL, and this mark says that the
    // OK button has to be relabelled.
    bool okReadsYes;
  } cases[] = {
      {{mbOK}, MB_OK, false},
      {{mbYes, mbNo}, MB_YESNO, false},
      {{mbYes, mbNo, mbCancel}, MB_YESNOCANCEL, false},
      {{mbYes, mbCancel}, MB_OKCANCEL, true},
      {{mbOK, mbCancel}, MB_OKCANCEL, false},
      {{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE, false},
      {{mbRetry, mbCancel}, MB_RETRYCANCEL, false},
  };
  for (const Case& c : cases) {
    TMessageBoxLayout layout = MessageBoxLayoutFor(c.buttons);
    EXPECT_EQ(layout.Flags, c.flags) << c.buttons.ToInt();
    EXPECT_EQ(layout.OkReadsYes, c.okReadsYes) << c.buttons.ToInt();
  }
}

namespace {
// What a thread timer found in the confirmation box before pressing a button.
struct TBoxSeen {
  bool found = false;
  std::string ok, cancel;
  bool hasNo = false;
  // Set by the test before the box opens; the other fields are filled in by the timer.
  int press = IDOK;
} gBoxSeen;

// The thread's dialog-class window, whatever its caption.
HWND ThreadDialogBox() {
  HWND found = nullptr;
  // The callback returns TRUE to go on to the next window and FALSE to stop at the first match.
  // Without a match the result stays null.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND Wnd, LPARAM Out) -> BOOL {
        char cls[16] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") != 0) return TRUE;
        *reinterpret_cast<HWND*>(Out) = Wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs from the message loop of the open box while MessageDlg is still blocking the test.
void CALLBACK PressInConfirmBox(HWND, UINT, UINT_PTR Id, DWORD) {
  HWND box = ThreadDialogBox();
  // The box may not exist yet; the timer is left running and tries again at the next tick.
  if (!box) return;
  // Stopped before the press, so one box gets one press.
  KillTimer(nullptr, Id);
  char text[32] = {};
  gBoxSeen.found = true;
  // Buttons are looked up by identifier, which stays IDOK even when the label reads Yes.
  GetDlgItemTextA(box, IDOK, text, sizeof text);
  gBoxSeen.ok = text;
  GetDlgItemTextA(box, IDCANCEL, text, sizeof text);
  gBoxSeen.cancel = text;
  gBoxSeen.hasNo = GetDlgItem(box, IDNO) != nullptr;
  PostMessageA(box, WM_COMMAND, gBoxSeen.press, 0);
}
}  // namespace

TEST_F(Dialogs, ARealYesCancelBoxShowsYesAndCancelAndAnswersBoth) {
  SetUIService(nullptr);  // the platform's own box
  for (auto [press, expected] : {std::pair{IDOK, int(mrYes)}, std::pair{IDCANCEL, int(mrCancel)}}) {
    gBoxSeen = TBoxSeen{};
    gBoxSeen.press = press;
    // With no window and an id of 0 the system picks the timer id, hence the returned value is
    // kept for KillTimer.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, PressInConfirmBox);
    int result = MessageDlg("Delete it?", mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}, 0);
    // Matters when the callback found no box and left its timer running; otherwise the timer is
    // already gone and this call just fails.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(gBoxSeen.found);
    EXPECT_EQ(gBoxSeen.ok, "&Yes");
    EXPECT_EQ(gBoxSeen.cancel, "Cancel");
    // Tells the relabelled two-button box from a Yes/No/Cancel one.
    EXPECT_FALSE(gBoxSeen.hasNo);
    EXPECT_EQ(result, expected);
  }
  // The next box of the thread is left as the platform makes it.
  gBoxSeen = TBoxSeen{};
  UINT_PTR timer = SetTimer(nullptr, 0, 50, PressInConfirmBox);
  // The reset put press back to IDOK. The same button now has to give mrOk, so neither the label
  // nor the result mapping of the Yes/Cancel box may linger.
  int result = MessageDlg("Go on?", mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0);
  KillTimer(nullptr, timer);
  EXPECT_EQ(gBoxSeen.ok, "OK");
  EXPECT_EQ(result, int(mrOk));
}
