// The selecting column tree list shown on a form with the group tree's key
// options: a focus per cell, multi-selection, editing, typing opening the
// editor, incremental search and Tab through rows on; rows selected as a
// whole and Tab kept by the control off. Keys go to the control's window as
// messages, with Shift, Ctrl and Alt set in the thread's key state first and
// the asynchronous key state of the family answering the same.
#pragma once

#include <string>
#include <vector>

#include "TreeListSelectionFixture.h"

namespace treelist_keys_fixture {

using namespace kt;
using treelist_selection_fixture::TSelectingTreeList;

// Records the searches and the values the editor posts.
class TKeyedTreeList : public TSelectingTreeList {
  KL_CLASS(TKeyedTreeList, TSelectingTreeList)
 public:
  explicit TKeyedTreeList(TComponent* AOwner) : TSelectingTreeList(AOwner) {}
  bool DoIncrementalSearch(AnsiString& Text, int Direction, bool ClearOnFail) override {
    searches.push_back(std::string(Text) + "/" + std::to_string(Direction));
    return TSelectingTreeList::DoIncrementalSearch(Text, Direction, ClearOnFail);
  }
  void PostEditorValue(TktTreeListNode* Node, int Column, const Variant& Value,
                       TktInplaceEdit* Editor) override {
    posted.push_back(std::string(GetNodeString(Node, 0)) + " " + std::to_string(Column) + " " +
                     std::string(VarToStr(Value)));
    TSelectingTreeList::PostEditorValue(Node, Column, Value, Editor);
  }
  bool IsKeyAllowed(WORD Key, TShiftState Shift) override {
    return Key != vetoed && TSelectingTreeList::IsKeyAllowed(Key, Shift);
  }
  void KeyPressed(TObject*, char& Key) { pressed.push_back(Key); }
  void KeyWentDown(TObject*, WORD& Key, TShiftState) {
    downs.push_back(Key);
    if (clearKeys) Key = 0;
  }
  std::vector<char> pressed;
  std::vector<WORD> downs;
  bool clearKeys = false;
  std::vector<std::string> searches;
  std::vector<std::string> posted;
  WORD vetoed = 0;
};

class KeysTest : public treelist_selection_fixture::SelectionTest {
 protected:
  void SetUp() override {
    // The base fixture builds the tree; this one replaces it by the recording kind.
    treelist_selection_fixture::SelectionTest::SetUp();
    FreeObj(tree);
    roots.clear();
    keyed = Create<TKeyedTreeList>(form);
    tree = keyed;
    tree->SetParent(form);
    tree->SetBorderStyle(bsNone);
    tree->SetBounds(0, 0, 400, 300);
    tree->Font()->SetName("Tahoma");
    tree->Font()->SetHeight(-11);
    tree->Bands()->Items(0)->SetWidth(300);
    for (int c = 0; c < 2; ++c) {
      TktTreeListColumn* column = tree->CreateColumn();
      column->SetMinWidth(20);
      column->SetWidth(150);
      column->SetBandIndex(0);
    }
    for (int r = 0; r < 6; ++r) {
      TktTreeListNode* root = tree->AddNode();
      Name(root, "R" + std::to_string(r));
      roots.push_back(root);
      for (int k = 0; k < 2; ++k)
        Name(root->AddChild(), "R" + std::to_string(r) + "." + std::to_string(k));
    }
    tree->SetOptions((tree->Options() | ktoMultiSelect | ktoEditing | ktoTabThrough) &
                     ~(ktoRowSelect | ktoTabs));
    tree->SetOptionsEx(tree->OptionsEx() | ktxEnterShowEditor | ktxAutoSearch);
    savedKeyState = AsyncKeyStateFunction();
    AsyncKeyStateFunction() = &KeysTest::FakeKeyState;
    held = 0;
    form->Show();
    tree->SetFocus();
    Application->ProcessMessages();
    tree->ClearSelection();
    tree->countChanges = 0;
  }
  void TearDown() override {
    AsyncKeyStateFunction() = savedKeyState;
    held = 0;
    treelist_selection_fixture::SelectionTest::TearDown();
  }

  // Modifier letters held while a key goes: S Shift, C Ctrl, A Alt.
  static SHORT WINAPI FakeKeyState(int Key) {
    const bool down = (Key == VK_SHIFT && (held & 1)) || (Key == VK_CONTROL && (held & 2)) ||
                      (Key == VK_MENU && (held & 4));
    return down ? static_cast<SHORT>(0x8000) : 0;
  }
  void Hold(const std::string& Modifiers) {
    held = 0;
    for (char m : Modifiers) held |= m == 'S' ? 1 : m == 'C' ? 2 : m == 'A' ? 4 : 0;
    SetKeyDown(VK_SHIFT, held & 1);
    SetKeyDown(VK_CONTROL, held & 2);
    SetKeyDown(VK_MENU, held & 4);
  }
  void Release() {
    held = 0;
    ResetKeyboard();
  }
  // A key down with modifiers, as "Down", "S+Down", "C+Space", "CS+End".
  void Key(const std::string& Spec, HWND Target = nullptr) {
    std::string name = Spec, modifiers;
    if (const size_t plus = Spec.find('+'); plus != std::string::npos && plus > 0) {
      modifiers = Spec.substr(0, plus);
      name = Spec.substr(plus + 1);
    }
    static const std::pair<const char*, WORD> keys[] = {
        {"Up", VK_UP},       {"Down", VK_DOWN},     {"Left", VK_LEFT},  {"Right", VK_RIGHT},
        {"Home", VK_HOME},   {"End", VK_END},       {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT},
        {"Tab", VK_TAB},     {"Enter", VK_RETURN},  {"Esc", VK_ESCAPE}, {"F2", VK_F2},
        {"Space", VK_SPACE}, {"Insert", VK_INSERT}, {"Back", VK_BACK},  {"Delete", VK_DELETE}};
    WORD vk = 0;
    for (const auto& [text, code] : keys)
      if (name == text) vk = code;
    ASSERT_NE(vk, 0) << Spec;
    Hold(modifiers);
    SendMessageA(Target ? Target : tree->Handle(), WM_KEYDOWN, vk, 1);
    Release();
  }
  void Keys(const std::vector<std::string>& Specs) {
    for (const std::string& s : Specs) Key(s);
  }
  // A translated character, with modifiers held as for Key.
  void Char(char Ch, const std::string& Modifiers = "") {
    Hold(Modifiers);
    SendMessageA(tree->Handle(), WM_CHAR, static_cast<unsigned char>(Ch), 1);
    Release();
  }
  void Focus(TktTreeListNode* Node, int Position = 0) {
    tree->SetFocusedNode(Node, Position, true);
    tree->ClearSelection();
    tree->SetSelectionAnchor(nullptr);
    tree->countChanges = 0;
  }

  TKeyedTreeList* keyed = nullptr;
  TktAsyncKeyStateFunction savedKeyState = nullptr;
  static inline int held = 0;
};

}  // namespace treelist_keys_fixture
