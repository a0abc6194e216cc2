// The tree list family's demo program. Its one argument names the form to show:
//   treelist_demo.exe 129     the editor base's border styles, shadow and hot look
//   treelist_demo.exe 134     the in-place text editor and the masked editor
// The tree list itself paints no cells yet; these forms show its editors in a
// container of their own.
#include "ClassRegistry.h"
#include "DemoLauncher.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "ktContainer.h"
#include "ktInplaceMaskEdit.h"
#include "ktInplaceTextEdit.h"
#include "ktTreeList.h"
#include "ktUtils.h"

using namespace kt;

namespace {

// A container whose editors may change their text.
class TDemoContainer : public TCustomktContainer {
  KL_CLASS(TDemoContainer, TCustomktContainer)
 public:
  explicit TDemoContainer(TComponent* AOwner) : TCustomktContainer(AOwner) {}
  bool CanEditModify() override { return true; }
  bool IsEditValidChar(char) override { return true; }
};

// A form with a container filling it; its editors are shown once the form is.
class TEditorsForm : public TForm {
  KL_CLASS(TEditorsForm, TForm)
 public:
  explicit TEditorsForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(80, 80, 460, 300);
    SetColor(clBtnFace);
    container = Create<TDemoContainer>(this);
    container->SetParent(this);
    container->SetAlign(alClient);
    container->SetColor(clBtnFace);
  }

 protected:
  template <class E>
  E* AddEditor(int X, int Y, int Width, const AnsiString& Text) {
    E* edit = Create<E>(container);
    edit->SetParent(container);
    edit->SetBounds(X, Y, Width, 24);
    edit->SetText(Text);
    editors.push_back(edit);
    return edit;
  }
  void DoShow() override {
    TForm::DoShow();
    for (TktInplaceEdit* edit : editors) edit->ShowEdit();
  }

  TDemoContainer* container;
  std::vector<TktInplaceEdit*> editors;
};

// The border styles on four edges, with and without the shadow, one editor
// hot tracked as if the mouse were over it.
class TEditorStylesForm : public TEditorsForm {
  KL_CLASS(TEditorStylesForm, TEditorsForm)
 public:
  explicit TEditorStylesForm(TComponent* AOwner) : TEditorsForm(AOwner) {
    const struct {
      TktEditBorderStyle style;
      const char* name;
    } borders[] = {{xbsNone, "xbsNone"},
                   {xbsSingle, "xbsSingle"},
                   {xbsThick, "xbsThick"},
                   {xbsFlat, "xbsFlat"},
                   {xbs3D, "xbs3D"}};
    int y = 16;
    for (const auto& b : borders) {
      for (bool shadow : {false, true}) {
        auto* edit = AddEditor<TktInplaceTextEdit>(
            shadow ? 232 : 16, y, 200, AnsiString(b.name) + (shadow ? " + shadow" : ""));
        edit->Style()->SetBorderStyle(b.style);
        edit->Style()->SetShadow(shadow);
      }
      y += 40;
    }
    auto* hot = AddEditor<TktInplaceTextEdit>(16, y, 200, "xbsSingle, hot tracked");
    hot->Style()->SetBorderStyle(xbsSingle);
    hot->Style()->SetHotTrack(true);
    hot->SetMouseInside(true);
    hot->StyleChanged();
    SetHeight(y + 80);
  }
};

// Text, password and masked editors.
class TTextEditorsForm : public TEditorsForm {
  KL_CLASS(TTextEditorsForm, TEditorsForm)
 public:
  explicit TTextEditorsForm(TComponent* AOwner) : TEditorsForm(AOwner) {
    AddEditor<TktInplaceTextEdit>(16, 16, 300, "Plain text in the in-place editor");
    auto* password = AddEditor<TktInplaceTextEdit>(16, 56, 300, "secret");
    password->SetPasswordChar('*');
    auto* phone = AddEditor<TktInplaceMaskEdit>(16, 96, 300, "");
    phone->SetEditMask("!(999) 000-0000;1;_");
    phone->SetEditValue(Variant("(555) 123-4567"));
    auto* code = AddEditor<TktInplaceMaskEdit>(16, 136, 300, "");
    code->SetEditMask(">LL-0000;0;_");
    code->SetEditValue(Variant("AB1234"));
    SetHeight(230);
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo("Tree list demo",
                 {{"129", "Tree list editor styles", CreateMainForm<TEditorStylesForm>},
                  {"134", "Tree list text editors", CreateMainForm<TTextEditorsForm>}},
                 {ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, ktUtilsUnit,
                  ktContainerUnit, ktTreeListUnit, ktInplaceEditorsUnit});
}
