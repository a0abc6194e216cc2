// The mouse coming onto an editor with an inner edit, as a user moves it: from
// outside the editor straight onto the inner edit, then away again. Every
// kind tells OnMouseEnter and then OnMouseLeave, once each.
#include <functional>
#include <string>
#include <vector>

#include "../editors/RealMouse.h"
#include "../framework/FormsFixture.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDBDateEdit.h"
#include "kxDBEdit.h"
#include "kxDateEdit.h"
#include "kxHyperLinkEdit.h"
#include "kxImageComboBox.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxPopupEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"
#include "kxTimeEdit.h"

namespace editor_mouse_enter_test {

using real_mouse::TRealMouse;

class TMouseLog : public TObject {
  KL_CLASS(TMouseLog, TObject)
 public:
  void Enter(TObject* Sender) { lines.push_back(Sender == editor ? "enter" : "enter other"); }
  void Leave(TObject* Sender) { lines.push_back(Sender == editor ? "leave" : "leave other"); }
  TObject* editor = nullptr;
  std::vector<std::string> lines;
};

class EditorMouseEnterTest : public FormControlsTest {
 protected:
  template <class T>
  std::function<TkxCustomEdit*()> Kind() {
    return [this] { return static_cast<TkxCustomEdit*>(Make<T>()); };
  }
};

TEST_F(EditorMouseEnterTest, TheMouseComingOntoTheInnerEditEntersTheEditor) {
  struct TKind {
    const char* name;
    std::function<TkxCustomEdit*()> make;
  };
  const TKind kinds[] = {
      {"text", Kind<TkxTextEdit>()},
      {"mask", Kind<TkxMaskEdit>()},
      {"spin", Kind<TkxSpinEdit>()},
      {"combo box", Kind<TkxComboBox>()},
      {"popup", Kind<TkxPopupEdit>()},
      {"memo", Kind<TkxMemo>()},
      {"bound text", Kind<TkxDBTextEdit>()},
      {"bound spin", Kind<TkxDBSpinEdit>()},
      {"button", Kind<TkxButtonEdit>()},
      {"calculator", Kind<TkxCalcEdit>()},
      {"currency", Kind<TkxCurrencyEdit>()},
      {"date", Kind<TkxDateEdit>()},
      {"bound date", Kind<TkxDBDateEdit>()},
      {"hyperlink", Kind<TkxHyperLinkEdit>()},
      {"MRU", Kind<TkxMRUEdit>()},
      {"time", Kind<TkxTimeEdit>()},
      {"lookup combo box", Kind<TkxLookupComboBox>()},
      {"bound lookup combo box", Kind<TkxDBLookupComboBox>()},
      {"bound lookup combo box with its own events", Kind<TMykxDBLookupComboBox>()},
  };
  ShowOnTop(form);
  const TPoint outside(300, 250);
  for (const TKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    TRealMouse::MoveTo(form, outside);
    TkxCustomEdit* e = kind.make();
    e->SetBounds(20, 20, 160, kind.name == std::string("memo") ? 60 : 24);
    Pump();
    TWinControl* inner = e->InnerControl();
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(inner->Visible());
    TMouseLog log;
    log.editor = e;
    const TNotifyEvent enter(&log, &TMouseLog::Enter), leave(&log, &TMouseLog::Leave);
    if (auto* own = dynamic_cast<TMykxDBLookupComboBox*>(e)) {
      own->OnMouseEnter = enter;
      own->OnMouseLeave = leave;
    } else {
      e->OnMouseEnter = enter;
      e->OnMouseLeave = leave;
    }
    TRealMouse::MoveTo(inner, TPoint(inner->Width() / 2, inner->Height() / 2));
    Pump();
    EXPECT_EQ(log.lines, std::vector<std::string>{"enter"});
    TRealMouse::MoveTo(form, outside);
    PumpUntil([&] { return log.lines.size() >= 2; }, 5000);
    Pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter", "leave"}));
    e->Free();
  }
}

}  // namespace editor_mouse_enter_test
