// Text editors on a shown form: a text editor whose editing style and lookup
// navigation a test sets (as the list and drop-down editors would answer
// them), keys and characters sent as the inner edit receives them, and a
// recorder of the editor's events.
#pragma once

#include <string>
#include <vector>

#include "EditFormFixture.h"
#include "EditTestEnvironment.h"
#include "kxTextEdit.h"

namespace text_edit_fixture {

class TStyledTextEditProperties : public TkxTextEditProperties {
  KL_CLASS(TStyledTextEditProperties, TkxTextEditProperties)
 public:
  using TkxTextEditProperties::TkxTextEditProperties;
  TkxEditEditingStyle GetEditingStyle() override {
    return style == esEdit ? TkxTextEditProperties::GetEditingStyle() : style;
  }
  TkxEditEditingStyle style = esEdit;
};

class TStyledTextEdit : public TkxCustomTextEdit {
  KL_CLASS(TStyledTextEdit, TkxCustomTextEdit)
 public:
  using TkxCustomTextEdit::TkxCustomTextEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TStyledTextEditProperties::StaticClass();
  }
  TStyledTextEditProperties* Props() const {
    return static_cast<TStyledTextEditProperties*>(TkxCustomEdit::Properties());
  }
  bool IsLookupNavigationEnabled(bool) override { return navigation; }
  TkxCustomInnerTextEdit* Inner() const {
    return static_cast<TkxCustomInnerTextEdit*>(InnerControl());
  }
  bool navigation = false;
};

class TTextEventLog : public TObject {
  KL_CLASS(TTextEventLog, TObject)
 public:
  void AfterKeyDown(TObject*, WORD& Key, TShiftState) { afterKeyDown.push_back(Key); }
  void NewLookupText(TObject*, const AnsiString& AText) { newLookupTexts.push_back(AText); }
  void SelectItem(TObject*) { ++selectItems; }
  void Click(TObject*) { ++clicks; }
  void FailChange(TObject*) { throw Exception("change failed"); }
  std::vector<WORD> afterKeyDown;
  std::vector<AnsiString> newLookupTexts;
  int selectItems = 0;
  int clicks = 0;
};

class TextEditTest : public edit_form_fixture::EditFormTest {
 protected:
  template <class E = TStyledTextEdit>
  E* NewEdit(int ATop = 10) {
    E* e = Create<E>(form);
    e->SetParent(form);
    e->SetBounds(10, ATop, 150, 24);
    e->HandleNeeded();
    return e;
  }
  static LPARAM KeyData(WORD vk) { return 1 | (static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16); }
  // A key down and its character, as the inner edit receives them.
  static void Key(TWinControl* AInner, WORD vk, bool shift = false, bool ctrl = false) {
    SetKeyDown(VK_SHIFT, shift);
    SetKeyDown(VK_CONTROL, ctrl);
    SendMessageA(AInner->Handle(), WM_KEYDOWN, vk, KeyData(vk));
    SetKeyDown(VK_SHIFT, false);
    SetKeyDown(VK_CONTROL, false);
  }
  static void Char(TWinControl* AInner, char c) {
    SendMessageA(AInner->Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  static void Type(TWinControl* AInner, const AnsiString& AText) {
    for (char c : AText) Char(AInner, c);
  }
  // Ctrl and a letter: the key down, then its control character.
  static void CtrlLetter(TWinControl* AInner, char ALetter) {
    SetKeyDown(VK_CONTROL, true);
    SendMessageA(AInner->Handle(), WM_KEYDOWN, ALetter, KeyData(ALetter));
    SendMessageA(AInner->Handle(), WM_CHAR, ALetter - 'A' + 1, 1);
    SetKeyDown(VK_CONTROL, false);
  }
  static AnsiString WindowText(TWinControl* AControl) {
    char buffer[256] = {};
    GetWindowTextA(AControl->Handle(), buffer, sizeof(buffer));
    return buffer;
  }
  static std::pair<int, int> Selection(TWinControl* AInner) {
    DWORD start = 0, end = 0;
    SendMessageA(AInner->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end - start)};
  }

  TTextEventLog log;
};

}  // namespace text_edit_fixture
