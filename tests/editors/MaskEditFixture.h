// Mask editors on a shown form: the date and time separators fixed to "/"
// and ":", keys and characters sent as the inner edit receives them, and a
// small script of keys ("12{Left}{S-Right}{Paste:34}") run against an editor.
#pragma once

#include <optional>

#include "Clipbrd.h"
#include "FormatSettings.h"
#include "TextEditFixture.h"
#include "kxMaskEdit.h"

namespace mask_edit_fixture {

class MaskEditTest : public text_edit_fixture::TextEditTest {
 protected:
  void SetUp() override {
    TextEditTest::SetUp();
    TFormatSettings settings = FormatSettings();
    settings.DateSeparator = '/';
    settings.TimeSeparator = ':';
    separators_.emplace(settings);
  }
  void TearDown() override {
    TextEditTest::TearDown();
    separators_.reset();
  }

  // A mask editor of AMask, not focused.
  template <class E = TkxMaskEdit>
  E* NewMaskEdit(const AnsiString& AMask, TkxEditMaskKind AKind = emkStandard, int ATop = 10) {
    E* e = NewEdit<E>(ATop);
    e->Properties()->SetMaskKind(AKind);
    e->Properties()->SetEditMask(AMask);
    return e;
  }
  static TWinControl* Inner(TkxCustomMaskEdit* AEdit) { return AEdit->InnerControl(); }
  static AnsiString Text(TkxCustomMaskEdit* AEdit) { return WindowText(Inner(AEdit)); }
  static std::pair<int, int> Sel(TkxCustomMaskEdit* AEdit) { return Selection(Inner(AEdit)); }
  // Sets the inner edit's selection as a mouse would, without the editor.
  static void Select(TkxCustomMaskEdit* AEdit, int AStart, int ALength) {
    SendMessageA(Inner(AEdit)->Handle(), EM_SETSEL, AStart, AStart + ALength);
  }

  // Runs a script of keys: plain characters are typed; {Left} {Right}
  // {Home} {End} {Back} {Del} {Up} {Down} are keys, with "S-" for Shift and
  // "C-" for Ctrl in front of the name; {Paste:text} pastes text through
  // Ctrl+V.
  static void Run(TkxCustomMaskEdit* AEdit, const AnsiString& AScript) {
    TWinControl* inner = Inner(AEdit);
    for (size_t i = 0; i < AScript.size(); ++i) {
      if (AScript[i] != '{') {
        Char(inner, AScript[i]);
        continue;
      }
      const size_t close = AScript.find('}', i);
      AnsiString name = AScript.substr(i + 1, close - i - 1);
      i = close;
      if (name.rfind("Paste:", 0) == 0) {
        Clipboard()->SetAsText(name.substr(6));
        CtrlLetter(inner, 'V');
        continue;
      }
      bool shift = false, ctrl = false;
      while (name.size() > 2 && name[1] == '-') {
        (name[0] == 'S' ? shift : ctrl) = true;
        name = name.substr(2);
      }
      if (name == "Back") {
        Key(inner, VK_BACK, shift, ctrl);
        Char(inner, 8);
        continue;
      }
      const WORD vk = name == "Left"    ? VK_LEFT
                      : name == "Right" ? VK_RIGHT
                      : name == "Home"  ? VK_HOME
                      : name == "End"   ? VK_END
                      : name == "Del"   ? VK_DELETE
                      : name == "Up"    ? VK_UP
                      : name == "Down"  ? VK_DOWN
                                        : 0;
      EXPECT_NE(vk, 0) << "unknown key " << name;
      Key(inner, vk, shift, ctrl);
    }
  }

 private:
  std::optional<TScopedFormatSettings> separators_;
};

}  // namespace mask_edit_fixture
