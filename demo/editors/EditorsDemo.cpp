// The editor family's demo program. Its one argument names the form to show:
//   editors_demo.exe 109    the text layout: wrapped, justified, dots, highlight
//   editors_demo.exe 110    editor buttons in every border style and button style
//   editors_demo.exe options  a radio group, free radio buttons, a vertical group box caption
//   editors_demo.exe texteditor  text editors: plain, master password, right-aligned
//   editors_demo.exe lookupgrid  a lookup grid of three columns over an in-memory list
//   editors_demo.exe mask  a phone-number mask and two date masks
//   editors_demo.exe spin  spin editors in the three button layouts, a pattern mask field
//   editors_demo.exe dropdown  a drop-down editor with its sizeable popup open
//   editors_demo.exe time  a 12-hour and a 24-hour time editor, two currency editors
//   editors_demo.exe combo  a popup editor hosting a panel with an open fixed-list combo box
//   editors_demo.exe date    a date editor with its calendar popup open, Today and Clear below
//   editors_demo.exe calc    a calculator editor with its calculator popup open
//   editors_demo.exe memo    a memo with its own vertical scroll bar and a hyperlink editor
//   editors_demo.exe imagecombo  an image combo box with its list open, an MRU editor
//   editors_demo.exe lookupcombo  a lookup combo box bound to a field, its list of folders open
//   editors_demo.exe dbeditors  bound text, check box, spin and date editors on one record
#include "ClassRegistry.h"
#include "DemoForms.h"
#include "DemoLauncher.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxComboBox.h"
#include "kxContainer.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxEdit.h"
#include "kxEditDrawUtils.h"
#include "kxFormatController.h"
#include "kxImage.h"
#include "kxImageComboBox.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxMRUEdit.h"
#include "kxLookupComboBox.h"
#include "kxPopupWindow.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxTimeEdit.h"
#include "kxUxTheme.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunDemo("Editors demo",
                 {{"109", "Editors text layout", CreateMainForm<TTextLayoutForm>},
                  {"110", "Editors buttons", CreateMainForm<TEditButtonsForm>},
                  {"options", "Editors options page", CreateMainForm<TOptionsPageForm>},
                  {"texteditor", "Editors text editor", CreateMainForm<TTextEditForm>},
                  {"lookupgrid", "Editors lookup grid", CreateMainForm<TLookupGridForm>},
                  {"mask", "Editors mask editor", CreateMainForm<TMaskEditForm>},
                  {"spin", "Editors spin editor", CreateMainForm<TSpinEditForm>},
                  {"dropdown", "Editors drop-down editor", CreateMainForm<TDropDownEditForm>},
                  {"time", "Editors time and currency", CreateMainForm<TTimeCurrencyForm>},
                  {"date", "Editors date editor", CreateMainForm<TDateEditForm>},
                  {"calc", "Editors calculator editor", CreateMainForm<TCalcEditForm>},
                  {"memo", "Editors memo", CreateMainForm<TMemoForm>},
                  {"combo", "Editors combo box", CreateMainForm<TComboBoxForm>},
                  {"imageblob", "Editors image and BLOB", CreateMainForm<TImageBlobForm>},
                  {"imagecombo", "Editors image combo box", CreateMainForm<TImageComboForm>},
                  {"lookupcombo", "Editors lookup combo box", CreateMainForm<TLookupComboForm>},
                  {"dbeditors", "Editors bound editors", CreateMainForm<TDBEditorsForm>}},
                 {ResStringsUnit, ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                  kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                  kxContainerUnit, kxFormatControllerUnit, kxEditUnit, kxEditDrawUtilsUnit,
                  kxTextEditPropertiesUnit, kxRadioGroupUnit, kxSpinEditUnit, kxPopupWindowUnit,
                  kxMaskEditUnit, kxTimeEditUnit, kxCurrencyEditUnit, kxComboBoxUnit,
                  kxDateEditUnit, kxCalcEditUnit, kxImageUnit, kxButtonEditUnit, kxBlobEditUnit,
                  kxImageComboBoxUnit, kxMRUEditUnit, kxLookupComboBoxUnit});
}
