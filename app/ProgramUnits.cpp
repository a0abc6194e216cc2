/*
 * Holds the order in which the program's units start. ProgramUnits only lists the entries;
 * RunKeyloom gives the list to a TStartupTable, starts the units before the application object is
 * initialised and, on a normal run, shuts them down once the forms are gone. The place of an entry
 * is what expresses its dependencies: a unit can count on those before it both while starting and
 * while shutting down, since the units after it are shut down first.
 */
#include "ProgramUnits.h"

#include "BalloonHint.h"
#include "BarAccessibility.h"
#include "BarCommon.h"
#include "BitmapHelpers.h"
#include "ClassRegistry.h"
#include "DAO.h"
#include "DBLocate.h"
#include "DBTables.h"
#include "Forms.h"
#include "GIFImage.h"
#include "HelpRouter.h"
#include "Highlighting.h"
#include "Jpeg.h"
#include "KlHeader.h"
#include "KlHook.h"
#include "KlScrollBar.h"
#include "KlTools.h"
#include "KlTreeStartup.h"
#include "KlUxTheme.h"
#include "LoomMemo.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "Winsock.h"
#include "ktContainer.h"
#include "ktDBTreeList.h"
#include "ktDBTreeListControl.h"
#include "ktInplaceTextEdit.h"
#include "ktPageControl.h"
#include "ktTreeList.h"
#include "ktTreeListColumns.h"
#include "ktUtils.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxCurrencyEdit.h"
#include "kxDBAdapters.h"
#include "kxDateEdit.h"
#include "kxEdit.h"
#include "kxEditDBRegItems.h"
#include "kxEditDrawUtils.h"
#include "kxEditRegisteredItems.h"
#include "kxEditRepository.h"
#include "kxEditRepositoryItems.h"
#include "kxEditRepositoryLookupItem.h"
#include "kxExport.h"
#include "kxFilterBuilderDialog.h"
#include "kxFilterDialog.h"
#include "kxFilterValueContainer.h"
#include "kxFormatController.h"
#include "kxGrid.h"
#include "kxGridDBTableView.h"
#include "kxGridPopupMenu.h"
#include "kxGridTableView.h"
#include "kxExportGrid4Link.h"
#include "kxHtmlXmlTxtExport.h"
#include "kxHyperLinkEdit.h"
#include "kxImage.h"
#include "kxImageComboBox.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxNavigator.h"
#include "kxPCPainters.h"
#include "kxPCStylePainters.h"
#include "kxPageControl.h"
#include "kxPopupWindow.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxStyles.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxTimeEdit.h"
#include "kxUxTheme.h"
#include "kxValueTypes.h"
#include "kxXLSExport.h"

// Builds a new vector on each call and starts nothing itself. To add a unit, put its entry after
// the entries whose work it needs and before those that need it; nothing here checks the order,
// and the compiler accepts any. A unit left out is not started by this table, even when its header
// is included above.
std::vector<TUnitEntry> ProgramUnits() {
  // The order works in both directions. kxEditRepositoryUnit stands before kxSpinEditUnit, so the
  // repository is ready when the spin editor starts, and on the way out the spin editor is
  // finished first, while the repository is still up. HelpRouterUnit uses the same rule the other
  // way round: it stands early for the sake of its late release. Entries from kl and kt need their
  // namespace; the others are global.
  return {ClassRegistryUnit, ResStringsUnit, GraphicsUnit, JpegUnit, WinsockUnit,
          HelpRouterUnit,  // before the forms: released after the router is gone
          FormsUnit, BitmapHelpersUnit, GIFImageUnit, ToolbarsUnit, BarAccessibilityUnit,
          BalloonHintUnit, DBTablesUnit, DBLocateUnit, DAOUnit, DAOJetVersionUnit, kl::KlToolsUnit,
          kl::KlUxThemeUnit, kl::KlHookUnit, ValueTypesUnit, kxFormatControllerUnit,
          kxDBFilterAdaptersUnit, kxDBDetailAdaptersUnit, LoomHighlightingUnit, LoomMemoUnit,
          // The control family, with its styles.
          kxUxThemeUnit, kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit,
          kxStylesUnit, kxControlsUnit, ktPageControlUnit, kxContainerUnit, kxPopupWindowUnit,
          kxPCPaintersUnit, kxPCStylePaintersUnit, kxPageControlUnit,
          // The tree view.
          kl::KlScrollBarUnit, kl::KlHeaderUnit, KlTreeUnit,
          // The editors: the base and the repository before the kinds they register.
          kxEditDrawUtilsUnit, kxEditUnit, kxEditRepositoryUnit, kxTextEditPropertiesUnit,
          kxCheckBoxUnit, kxRadioGroupUnit, kxSpinEditUnit, kxMaskEditUnit, kxMemoUnit,
          kxTimeEditUnit, kxCurrencyEditUnit, kxComboBoxUnit, kxDateEditUnit, kxCalcEditUnit,
          kxHyperLinkEditUnit, kxImageUnit, kxButtonEditUnit, kxBlobEditUnit, kxLookupComboBoxUnit,
          kxImageComboBoxUnit, kxMRUEditUnit,
          // The default editors of the value types and fields, after the kinds they name.
          kxEditRepositoryItemsUnit, kxEditRepositoryLookupItemUnit, kxEditDataRegisteredItemsUnit,
          kxEditDBRegisteredItemsUnit,
          // The grid and its export; the filter value adapters after the editor kinds.
          kxGridUnit, kxNavigatorUnit, kxGridTableViewUnit, kxGridDBTableViewUnit,
          kxGridPopupMenuUnit, kxFilterValueContainerUnit,
          kxFilterDialogUnit, kxFilterBuilderDialogUnit, kxExportUnit, kxXLSExportUnit,
          kxHtmlXmlTxtExportUnit, kxExportGrid4LinkUnit,
          // The tree list.
          kt::ktUtilsUnit, kt::ktContainerUnit, kt::ktTreeListUnit, kt::ktInplaceEditorsUnit,
          kt::ktTreeListControlUnit, kt::ktExtEditorsUnit, kt::ktDBTreeListUnit,
          kt::ktDBTreeListFormsUnit};
}
