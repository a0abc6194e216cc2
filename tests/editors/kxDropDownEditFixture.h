// A drop-down editor for tests: its popup shows the lookup items in an edit
// list box of fixed content size, the lookup data fits list sizes to whole
// rows, and the popup takes the focus when a test asks. The popup window
// hooks of the GUI thread are started for the whole test program.
#pragma once

#include <string>
#include <vector>

#include "EditFormFixture.h"
#include "kxControls.h"
#include "kxDropDownEdit.h"
#include "kxPopupWindow.h"

namespace drop_down_fixture {

class PopupHooksEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{kxPopupWindowUnit}};
};

inline const auto* const popupHooks =
    ::testing::AddGlobalTestEnvironment(new PopupHooksEnvironment);

// Rows of the list are this high when the lookup data fits a size.
inline constexpr int kRow = 16;

class TTestListLookupData : public TkxCustomTextEditLookupData {
  KL_CLASS(TTestListLookupData, TkxCustomTextEditLookupData)
 public:
  using TkxCustomTextEditLookupData::TkxCustomTextEditLookupData;
  TComponentClass GetListClass() override { return &TkxCustomEditListBox::StaticClass(); }
  // Whole rows; a test may refuse every size.
  bool SetListSize(TSize& ASize) override {
    ++setListSizeCalls;
    if (refuseSize) return false;
    ASize.cy = ASize.cy / kRow * kRow;
    return true;
  }
  // Selects, then fails when asked to: the value has changed by then.
  void SelectItem() override {
    TkxCustomTextEditLookupData::SelectItem();
    if (failSelect) throw Exception("select failed");
  }
  int setListSizeCalls = 0;
  bool refuseSize = false;
  bool failSelect = false;
};

class TTestDropDownEdit;

class TTestDropDownProperties : public TkxCustomDropDownEditProperties {
  KL_CLASS(TTestDropDownProperties, TkxCustomDropDownEditProperties)
 public:
  using TkxCustomDropDownEditProperties::TkxCustomDropDownEditProperties;
  static TkxCustomEditClass ClassGetContainerClass();
  TClass GetLookupDataClass() override { return &TTestListLookupData::StaticClass(); }
  bool PopupTakesFocus() override { return takesFocus; }
  bool DefersPostToCloseUp() override { return defersPost; }
  bool takesFocus = false;
  bool defersPost = false;
};

class TTestDropDownEdit : public TkxCustomDropDownEdit {
  KL_CLASS(TTestDropDownEdit, TkxCustomDropDownEdit)
 public:
  using TkxCustomDropDownEdit::TkxCustomDropDownEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TTestDropDownProperties::StaticClass();
  }
  TTestDropDownProperties* Props() const {
    return static_cast<TTestDropDownProperties*>(TkxCustomEdit::Properties());
  }
  TTestListLookupData* Lookup() const { return static_cast<TTestListLookupData*>(LookupData()); }
  TWinControl* Inner() const { return InnerControl(); }
  bool CanDropDown() override { return true; }
  void CalculatePopupSize(TSize& ASize) override {
    ++sizeCalls;
    textWhenSized = Text();
    ASize = contentSize;
  }
  bool ClickLocked() const { return IsClickLocked(); }
  using TkxCustomDropDownEdit::DoEditKeyPress;

  TSize contentSize{140, 96};
  int sizeCalls = 0;
  AnsiString textWhenSized;
};

inline TkxCustomEditClass TTestDropDownProperties::ClassGetContainerClass() {
  return &TTestDropDownEdit::StaticClass();
}

class TPopupLog : public TObject {
  KL_CLASS(TPopupLog, TObject)
 public:
  void CloseQuery(TObject*, bool& CanClose) {
    ++closeQueries;
    CanClose = allowClose;
  }
  void Change(TObject*) { ++changes; }
  void InitPopup(TObject*) { ++initPopups; }
  int closeQueries = 0;
  bool allowClose = true;
  int changes = 0;
  int initPopups = 0;
};

class DropDownTest : public edit_form_fixture::EditFormTest {
 protected:
  TTestDropDownEdit* NewDropDown(int ALeft = 10, int ATop = 10, int AWidth = 150) {
    auto* e = Create<TTestDropDownEdit>(form);
    e->SetParent(form);
    e->SetBounds(ALeft, ATop, AWidth, 24);
    e->HandleNeeded();
    return e;
  }
  TTestDropDownEdit* NewInplaceDropDown() {
    auto* e = static_cast<TTestDropDownEdit*>(TTestDropDownEdit::StaticClass().CreateInplace(form));
    e->SetParent(form);
    e->SetBounds(10, 10, 150, 20);
    e->HandleNeeded();
    return e;
  }
  static void SetItems(TTestDropDownEdit* AEdit, std::initializer_list<const char*> AItems) {
    TStrings* items = AEdit->Props()->LookupItems();
    items->Clear();
    for (const char* s : AItems) items->Add(s);
  }
  // Opens the popup and waits until it has been shown.
  static bool Open(TTestDropDownEdit* AEdit) {
    AEdit->DropDown();
    return PumpUntil([AEdit] { return AEdit->HasPopupWindow(); }, 30000);
  }
  static bool ShowMessageWaiting(TkxCustomEditPopupWindow* APopup) {
    MSG msg;
    return PeekMessageA(&msg, APopup->Handle(), KXM_SHOWPOPUPWINDOW, KXM_SHOWPOPUPWINDOW,
                        PM_NOREMOVE) != 0;
  }
  static void PostMouse(TWinControl* AControl, UINT AMessage, int X, int Y, WPARAM AKeys = 0) {
    PostMessageA(AControl->Handle(), AMessage, AKeys,
                 MAKELPARAM(static_cast<short>(X), static_cast<short>(Y)));
    Pump();
  }
  // A press at one point, moves to the next ones, a release at the last.
  static void Drag(TWinControl* AControl, std::vector<TPoint> APoints) {
    PostMouse(AControl, WM_LBUTTONDOWN, APoints[0].X, APoints[0].Y, MK_LBUTTON);
    for (size_t k = 1; k < APoints.size(); ++k)
      PostMouse(AControl, WM_MOUSEMOVE, APoints[k].X, APoints[k].Y, MK_LBUTTON);
    PostMouse(AControl, WM_LBUTTONUP, APoints.back().X, APoints.back().Y);
  }
  // The editor on a form moved so that the editor stands at (AX, AY) of the
  // screen.
  TTestDropDownEdit* EditorAt(int AX, int AY, int AWidth = 150) {
    TTestDropDownEdit* e = NewDropDown(10, 10, AWidth);
    const TPoint origin = form->ClientToScreen(TPoint(0, 0));
    form->SetBounds(form->Left() + AX - 10 - origin.X, form->Top() + AY - 10 - origin.Y,
                    form->Width(), form->Height());
    Pump();
    return e;
  }
  static TRect WorkArea() {
    TRect work;
    GetMonitorWorkArea(TPoint(0, 0), work);
    return work;
  }
  static TRect AnchorOnScreen(TTestDropDownEdit* AEdit) {
    const TRect r = AEdit->GetPopupAnchorRect();
    const TPoint tl = AEdit->Parent()->ClientToScreen(TPoint(r.Left, r.Top));
    return TRect(tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height());
  }

  TPopupLog popupLog;
};

}  // namespace drop_down_fixture
