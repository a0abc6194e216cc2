// The tree list family's demo program. Its one argument names the form to show:
//   treelist_demo.exe 129     the editor base's border styles, shadow and hot look
//   treelist_demo.exe 134     the in-place text editor and the masked editor
//   treelist_demo.exe 135     a column tree list: two bands, four columns, four levels
//   treelist_demo.exe groups  the program's group tree over a table, following its dataset
#include "ClassRegistry.h"
#include "DBTables.h"
#include "DemoLauncher.h"
#include "ImgList.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "ktContainer.h"
#include "ktDBTreeList.h"
#include "ktInplaceMaskEdit.h"
#include "ktInplaceTextEdit.h"
#include "ktTreeList.h"
#include "ktTreeListColumns.h"
#include "ktUtils.h"

using namespace kt;

// Defined in GroupTreeForm.cpp and declared here by hand, so the two signatures must stay the
// same.
TCustomForm* CreateGroupTreeForm();

namespace {

// A container whose editors may change their text.
class TDemoContainer : public TCustomktContainer {
  KL_CLASS(TDemoContainer, TCustomktContainer)
 public:
  explicit TDemoContainer(TComponent* AOwner) : TCustomktContainer(AOwner) {}
  bool CanEditModify() override { return true; }
  // No character is turned away by the container, which leaves any filtering to the editor, such
  // as the mask of a masked one.
  bool IsEditValidChar(char) override { return true; }
};

// A form with a container filling it; its editors are shown once the form is.
class TEditorsForm : public TForm {
  KL_CLASS(TEditorsForm, TForm)
 public:
  // The derived constructors run after this one, so the container is there when they call
  // AddEditor.
  explicit TEditorsForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(80, 80, 460, 300);
    SetColor(clBtnFace);
    container = Create<TDemoContainer>(this);
    container->SetParent(this);
    container->SetAlign(alClient);
    container->SetColor(clBtnFace);
  }

 protected:
  // Places an editor in the container and notes it for DoShow. E must derive from TktInplaceEdit,
  // the type the list keeps. The container owns the editors; the list only points to them.
  template <class E>
  E* AddEditor(int X, int Y, int Width, const AnsiString& Text) {
    E* edit = Create<E>(container);
    edit->SetParent(container);
    edit->SetBounds(X, Y, Width, 24);
    edit->SetText(Text);
    editors.push_back(edit);
    return edit;
  }
  // The editors are shown after the inherited call, in the order they were added, and again each
  // time the form is shown.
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
    // Rows are 40 pixels apart. The five styles take y = 16 to 176, which puts the hot tracked
    // editor at 216 and makes the form 216 + 80 = 296 high.
    int y = 16;
    for (const auto& b : borders) {
      for (bool shadow : {false, true}) {
        // Plain editors start at x = 16 and end at 216; the shadowed ones start at 232, which
        // leaves 16 pixels for the gap.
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
    // No mouse movement arrives here, so the inside state is set by hand, and StyleChanged then
    // has the editor take up the new look.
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
    // Only the display changes: the editor still holds the text, drawn as asterisks.
    password->SetPasswordChar('*');
    auto* phone = AddEditor<TktInplaceMaskEdit>(16, 96, 300, "");
    // The 1 in the second field of the mask keeps the literals in the value, so the value is given
    // with its brackets, blank and dash.
    phone->SetEditMask("!(999) 000-0000;1;_");
    phone->SetEditValue(Variant("(555) 123-4567"));
    auto* code = AddEditor<TktInplaceMaskEdit>(16, 136, 300, "");
    // Here the second field is 0, so the value carries no literals: AB1234 is shown as AB-1234.
    // The > turns letters into capitals.
    code->SetEditMask(">LL-0000;0;_");
    code->SetEditValue(Variant("AB1234"));
    SetHeight(230);
  }
};

// A 16 x 16 picture on a white surround, which the list masks out: a folder,
// a key, a checked box and an empty box.
void AddPicture(TCustomImageList* List, int Kind) {
  TBitmap b;
  b.SetSize(16, 16);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, 16, 16));
  c->Pen()->SetColor(static_cast<TColor>(RGB(96, 96, 96)));
  switch (Kind) {
    case 0:
      c->Brush()->SetColor(static_cast<TColor>(RGB(240, 200, 80)));
      c->Rectangle(1, 4, 15, 14);
      c->Rectangle(1, 2, 7, 5);
      break;
    case 1:
      c->Brush()->SetColor(static_cast<TColor>(RGB(90, 140, 210)));
      c->Ellipse(2, 2, 9, 9);
      c->Rectangle(6, 6, 14, 9);
      c->Rectangle(11, 8, 13, 12);
      break;
    // Kinds 2 and 3 share the box, and only kind 2 gets the tick. The inside is filled with the
    // window colour; where that is white it equals the mask colour, and the list's background
    // shows through.
    default:
      c->Brush()->SetColor(clWindow);
      c->Rectangle(3, 3, 13, 13);
      if (Kind == 2) {
        c->Pen()->SetColor(static_cast<TColor>(RGB(0, 128, 0)));
        c->MoveTo(5, 8);
        c->LineTo(7, 10);
        c->LineTo(11, 5);
      }
      break;
  }
  // The image list keeps its own copy of the pixels, so the local bitmap may go when the function
  // returns. Each call appends one picture, so the order of calls sets the indexes.
  List->AddMasked(&b, clWhite);
}

// The group tree as the password manager shows it: names and notes in the
// first band, the user and a masked phone number in the second; sorted by
// name, with the first account focused.
class TColumnTreeListForm : public TForm {
  KL_CLASS(TColumnTreeListForm, TForm)
 public:
  explicit TColumnTreeListForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(60, 60, 620, 440);
    SetColor(clBtnFace);
    // The order gives the numbers used for the nodes below: in images 0 is the folder and 1 the
    // key, in states 0 is the checked box and 1 the empty one.
    images = Create<TCustomImageList>(this);
    AddPicture(images, 0);
    AddPicture(images, 1);
    states = Create<TCustomImageList>(this);
    AddPicture(states, 2);
    AddPicture(states, 3);

    tree = Create<TCustomktTreeListControl>(this);
    tree->SetName("Groups");
    tree->SetParent(this);
    tree->SetAlign(alClient);
    // Paired with EndUpdate after the nodes are in, so the tree need not refresh for each single
    // change.
    tree->BeginUpdate();
    tree->SetImages(images);
    tree->SetStateImages(states);
    tree->SetShowGrid(true);
    tree->SetShowBands(true);
    tree->SetShowLines(true);
    tree->SetTreeLineStyle(tlDot);
    // Adds sorting to the options already set instead of replacing them.
    tree->SetOptions(tree->Options() | ktoAutoSort);
    // The tree starts with one band, which is only renamed and sized here; the second is added.
    tree->Bands()->Items(0)->SetCaption("Entry");
    tree->Bands()->Items(0)->SetWidth(330);
    TktTreeListBand* login = tree->Bands()->Add();
    login->SetCaption("Login");
    login->SetWidth(260);
    // The columns are made in the order that the node strings are numbered below: Name 0, Notes 1,
    // User 2, Phone 3. Their widths fill the bands exactly, 200 + 130 = 330 and 130 + 130 = 260.
    auto column = [&](TComponentClass Class, const char* Caption, int Band, int Width) {
      TktTreeListColumn* c = tree->CreateColumnEx(Class, this);
      c->SetCaption(Caption);
      c->SetBandIndex(Band);
      c->SetWidth(Width);
      return c;
    };
    TktTreeListColumn* name = column(&TktTreeListColumn::StaticClass(), "Name", 0, 200);
    column(&TktTreeListColumn::StaticClass(), "Notes", 0, 130);
    column(&TktTreeListColumn::StaticClass(), "User", 1, 130);
    // The cast is valid because the same mask column class is passed to the helper.
    auto* phone = static_cast<TktTreeListMaskColumn*>(
        column(&TktTreeListMaskColumn::StaticClass(), "Phone", 1, 130));
    phone->SetEditMask("!(999) 000-0000;0;_");
    phone->SetAlignment(taRightJustify);

    struct Entry {
      int level;
      const char* name;
      const char* notes;
      const char* user;
      const char* phone;
    };
    // Rows are listed parent first, with each row's children right after it. A level may rise by
    // only one from row to row but may fall by any number. An empty user marks a group.
    static const Entry entries[] = {
        {0, "Archive", "kept for reference", "", ""},
        {1, "Forum", "", "annak", ""},
        {1, "Old bank", "", "k-1999", ""},
        {0, "Personal", "home and family", "", ""},
        {1, "Banking", "", "", ""},
        {2, "Cards", "", "", ""},
        {3, "Store card", "", "9921 04xx", "(555) 410-9000"},
        {3, "Travel card", "expires 2028", "4477 11xx", ""},
        {2, "Current account", "card on file", "ak-44821", "(555) 300-1200"},
        {2, "Savings", "", "ak-44821-s", "(555) 300-1200"},
        {1, "Mail", "two accounts", "", ""},
        {2, "Home mail", "", "anna@home.example", "(555) 201-7781"},
        {2, "Old mail", "closed in spring", "anna.k@old.example", ""},
        {1, "Shopping", "", "", ""},
        {2, "Books", "", "anna.reads", ""},
        {2, "Groceries", "weekly delivery", "annak", "(555) 122-3344"},
        {0, "Work", "office and projects", "", ""},
        {1, "Intranet", "", "akovacs", "(555) 700-0001"},
        {1, "Servers", "", "", ""},
        {2, "Build machine", "rotates monthly", "build", ""},
        {2, "Test lab", "", "tester", "(555) 700-0042"},
        {3, "Lab router", "", "admin", ""},
        {3, "Lab switch", "", "admin", ""},
        {1, "Travel", "", "", ""},
        {2, "Airline", "frequent flyer", "AK772194", "(555) 880-1000"},
        {2, "Hotel chain", "", "anna.kovacs", ""},
    };
    std::vector<TktTreeListNode*> parents;
    TktTreeListNode* focus = nullptr;
    for (const Entry& e : entries) {
      // The list holds the path down to the previous node; cutting it to the level leaves the new
      // node's parent last. After Travel card the path is Personal, Banking, Cards, Travel card;
      // Current account has level 2, so Personal and Banking remain and it goes under Banking. A
      // level that rose by two would pad the path with a null parent.
      parents.resize(static_cast<size_t>(e.level));
      // At level 0 the path is empty and has no last entry, so the node is added to the tree
      // itself.
      TktTreeListNode* node = e.level == 0 ? tree->AddNode() : parents.back()->AddChild();
      const bool group = !*e.user;
      tree->SetNodeString(node, 0, e.name);
      tree->SetNodeString(node, 1, e.notes);
      tree->SetNodeString(node, 2, e.user);
      tree->SetNodeString(node, 3, e.phone);
      tree->SetNodeImageIndex(node, group ? 0 : 1);
      tree->SetNodeSelectedIndex(node, group ? 0 : 1);
      // Groups get no state picture. An account with a phone number shows the checked box and one
      // without shows the empty box: Store card gets 0, Forum gets 1.
      tree->SetNodeStateIndex(node, group ? -1 : (*e.phone ? 0 : 1));
      parents.push_back(node);
      // Takes the first account in the order of the table, which is Forum, whatever the sorting
      // does later.
      if (!focus && !group) focus = node;
    }
    tree->FullExpand();
    // The sort is set once all nodes have their names.
    name->SetSorted(csUp);
    tree->EndUpdate();
    // Focus waits until the update has ended, when the nodes are in place and expanded.
    tree->SetFocusedNode(focus, 0, true);
  }

 private:
  TCustomImageList* images = nullptr;
  TCustomImageList* states = nullptr;
  TCustomktTreeListControl* tree = nullptr;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Each row pairs the command-line argument with a title and a function that creates the form.
  // The last row names a function of its own because its form class is not visible here.
  return RunDemo("Tree list demo",
                 {{"129", "Tree list editor styles", CreateMainForm<TEditorStylesForm>},
                  {"134", "Tree list text editors", CreateMainForm<TTextEditorsForm>},
                  {"135", "Tree list columns", CreateMainForm<TColumnTreeListForm>},
                  {"groups", "Tree list group tree", CreateGroupTreeForm}},
                 {ClassRegistryUnit, ResStringsUnit, GraphicsUnit, FormsUnit, ktUtilsUnit,
                  ktContainerUnit, ktTreeListUnit, ktInplaceEditorsUnit, ktTreeListControlUnit,
                  ktExtEditorsUnit, DBTablesUnit, ktDBTreeListUnit, ktDBTreeListFormsUnit});
}
