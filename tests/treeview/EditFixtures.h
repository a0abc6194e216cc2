// Fakes of what an application hosts in a tree: a cell control and a popup
// menu that record what reaches them, and an in-place editor that records
// where and with what it was shown and completes when the test says so.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DibSurface.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_tests {

// Everything a cell control receives, as short words ("down L 3,16").
class TFakeCellControl : public TKlCellControl {
  KL_CLASS(TFakeCellControl, TKlCellControl)
 public:
  TFakeCellControl(std::vector<std::string>* Log, int* Alive = nullptr)
      : TKlCellControl(nullptr), log_(Log), alive_(Alive) {
    if (alive_) ++*alive_;
  }
  ~TFakeCellControl() override {
    if (alive_) --*alive_;
  }

  void Click() override { log_->push_back("click"); }
  void DblClick() override { log_->push_back("dblclick"); }
  void MouseDown(TMouseButton Button, TShiftState, int X, int Y) override {
    log_->push_back("down " + Btn(Button) + " " + Pt(X, Y));
  }
  void MouseUp(TMouseButton Button, TShiftState, int X, int Y) override {
    log_->push_back("up " + Btn(Button) + " " + Pt(X, Y));
  }
  void MouseMove(TShiftState, int X, int Y) override { log_->push_back("move " + Pt(X, Y)); }
  bool ClickSelectsRow() override { return selectsRow; }
  void Paint(TCanvas*, const TRect& Rect) override {
    painted.push_back(Rect);
    log_->push_back("paint");
  }

  bool selectsRow = true;
  std::vector<TRect> painted;

 private:
  static std::string Btn(TMouseButton B) { return B == mbLeft ? "L" : B == mbRight ? "R" : "M"; }
  static std::string Pt(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }
  std::vector<std::string>* log_;
  int* alive_;
};

// A popup menu as the menu unit offers it to controls.
class TRecordingMenu : public TComponent, public IControlPopupMenu {
  KL_CLASS(TRecordingMenu, TComponent)
  KL_INTERFACES(TComponent, IControlPopupMenu)
 public:
  using TComponent::TComponent;
  bool AutoPopupMenu() override { return autoPopup; }
  void PopupForControl(TControl* Control, int X, int Y) override {
    shownFor = Control;
    at = TPoint(X, Y);
    ++shown;
  }
  bool IsShortCutKey(TWMKey&) override { return false; }

  bool autoPopup = true;
  TControl* shownFor = nullptr;
  TPoint at{-9, -9};
  int shown = 0;
};

// An editor that only remembers what it was shown with.
class TFakeEditor : public TKlTreeInplaceEditor {
  KL_CLASS(TFakeEditor, TKlTreeInplaceEditor)
 public:
  using TKlTreeInplaceEditor::TKlTreeInplaceEditor;
  bool IsShown() override { return shown; }
  void ShowEditor() override {
    shown = true;
    ++shows;
    shownRect = EditRect;
    shownValue = ValueAsText;
  }
  void CompleteOperation(bool Accepted) override {
    shown = false;
    TKlTreeInplaceEditor::CompleteOperation(Accepted);
  }
  // What a user's typing and Enter (or Escape) would do.
  void Finish(const WideString& Value, bool Accepted) {
    ValueAsText = Value;
    CompleteOperation(Accepted);
  }

  bool shown = false;
  int shows = 0;
  TRect shownRect{0, 0, 0, 0};
  WideString shownValue;
};

// A handler object for an event, running a test's lambda.
template <class Sig>
class TLambdaSink;
template <class... Args>
class TLambdaSink<void(Args...)> : public TObject {
 public:
  void Call(Args... A) {
    if (fn) fn(A...);
  }
  std::function<void(Args...)> fn;
};

// A shown tree on a form, its parts off so that its text starts at the
// row's left edge, in the classic look.
class EditTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 420, 300);
    tree = Create<TKlTree>(form);
    tree->SetUseXPThemes(false);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 360, 200);
    tree->SetShowButtons(false);
    tree->SetShowLines(false);
    tree->SetShowImages(false);
    tree->SetShowCheckboxes(false);
    tree->SetDragAllowed(false);
    tree->HandleNeeded();
  }
  void TearDown() override { form->Free(); }

  TKlTreeItem* Add(const wchar_t* Text) { return tree->Items()->AddChild(nullptr, Text); }
  void Columns(std::initializer_list<int> Widths) {
    for (int w : Widths) tree->HeaderSections()->AddSection()->SetWidth(w);
    tree->SetShowColumns(true);
  }
  kl::TKlHeaderSection* Section(int I) { return tree->HeaderSections()->Item(I); }
  TKlTreeView* View() { return tree->View(); }
  TRect Row(int I) { return View()->GetItemRect(I); }
  // Mouse messages to the view, at view coordinates.
  void Send(UINT Msg, WPARAM Keys, int X, int Y) {
    SendMessageA(View()->Handle(), Msg, Keys, MAKELPARAM(X, Y));
  }
  void Press(int X, int Y) { Send(WM_LBUTTONDOWN, MK_LBUTTON, X, Y); }
  void Release(int X, int Y) { Send(WM_LBUTTONUP, 0, X, Y); }
  void Click(int X, int Y) {
    Press(X, Y);
    Release(X, Y);
  }
  // The painter records where the main texts are, which the hit test reads.
  void PaintRows() {
    DibSurface s(View()->ClientWidth(), View()->ClientHeight());
    View()->PaintPass(s.DC(), TRect(0, 0, View()->ClientWidth(), View()->ClientHeight()));
  }
  // Points Event at F for the rest of the test (the form's teardown included).
  template <class Sig, class F>
  void Handle(TEvent<Sig>& Event, F f) {
    auto* sink = new TLambdaSink<Sig>;
    sink->fn = f;
    sinks_.emplace_back(sink);
    Event = TEvent<Sig>(sink, &TLambdaSink<Sig>::Call);
  }

  std::vector<std::unique_ptr<TObject>> sinks_;  // outlive the form
  TForm* form = nullptr;
  TKlTree* tree = nullptr;
};

}  // namespace tree_tests
