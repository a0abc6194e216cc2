// The grid export link: the entry points, the exporter base and the table map.
// The table view exporter's rows and styles are in kxExportGrid4LinkTable.cpp.
#include "kxExportGrid4Link.h"

#include <algorithm>

#include "FileUtils.h"
#include "Graphics.h"
#include "kxCalcEdit.h"
#include "kxClasses.h"
#include "kxCurrencyEdit.h"
#include "kxDBDataController.h"
#include "kxDateEdit.h"
#include "kxFinally.h"
#include "kxGrid.h"
#include "kxGridBandedTableView.h"
#include "kxGridCardView.h"
#include "kxGridConsts.h"
#include "kxGridDBTableView.h"
#include "kxGridLevel.h"
#include "kxGridTableView.h"
#include "kxGridViewInfo.h"
#include "kxSpinEdit.h"
#include "kxTimeEdit.h"

// --- the table map ------------------------------------------------------------------------

TkxGridExportTableMapLine& TkxGridExportTableMap::Lines(int AIndex) {
  while (LineCount() <= AIndex) lines_.push_back(std::make_unique<TkxGridExportTableMapLine>());
  // Lines are held by pointer, so a reference handed out earlier stays good when a later call adds
  // more lines and the vector moves its elements.
  return *lines_[AIndex];
}

// Walks the strips with sum as the left edge of strip i. With widths {100}, X = 40 splits the
// strip into {40, 60}; X = 130 then appends 30, giving {40, 60, 30}. The strips' total width
// changes only on an append, so edges added before stay where they were.
void TkxGridExportTableMap::AddBoundary(int X) {
  X = std::max(X, 0);
  int sum = 0;
  for (size_t i = 0; i < widths_.size(); ++i) {
    if (sum + widths_[i] == X) return;
    if (X < sum + widths_[i]) {
      // Only X = 0 gets here: a larger X equal to a left edge has already matched the right edge
      // of the strip before it. Without this return a strip of width 0 would be made.
      if (X <= sum) return;  // X is the left edge of this column
      const int right = sum + widths_[i];
      widths_[i] = X - sum;
      widths_.insert(widths_.begin() + static_cast<std::ptrdiff_t>(i) + 1, right - X);
      return;
    }
    sum += widths_[i];
  }
  if (X > sum) widths_.push_back(X - sum);
}

// A position on an edge gives the strip that begins there, and one inside a strip rounds up to the
// next. With widths {50, 30}, P = 50 gives 1, P = 60 gives 2 and P = 80 gives 2, the end index
// that AddItem needs for a span reaching the last strip.
int TkxGridExportTableMap::ColumnIndexAt(int P) const {
  if (P <= 0) return 0;
  int sum = 0;
  for (int i = 0; i < ColumnCount(); ++i) {
    sum += widths_[i];
    if (sum >= P) return i + 1;
  }
  // Not the column count, as at the right edge itself: P = 90 on {50, 30} gives 1. An empty map
  // gives 0.
  return std::max(ColumnCount() - 1, 0);
}

// Both edges of the item must already be boundaries of the map, since the span is the difference
// of two edge lookups. On {50, 30} an item at 50 of width 30 gets first column 1 and span 2 - 1 =
// 1. Splitting a strip afterwards does not update items already added, so all boundaries have to
// come first.
void TkxGridExportTableMap::AddItem(TkxGridExportTableMapLine& ALine, int APosition, int AWidth,
                                    const AnsiString& AText, int AItemIndex, int ALineCount) {
  TkxGridExportTableMapItem item;
  item.LineCount = ALineCount;
  item.ItemIndex = AItemIndex;
  item.FirstColumn = ColumnIndexAt(APosition);
  item.ColumnSpan = ColumnIndexAt(APosition + AWidth) - item.FirstColumn;
  item.Text = AText;
  ALine.Add(item);
}

// --- the exporter base --------------------------------------------------------------------

namespace {

// "Can't create the export output file" with the file and why it was refused.
[[noreturn]] void RefuseExportOutputFile(const EFCreateError& E) {
  const AnsiString text = LoadResourceStringText(&SkxGridCantCreateExportOutputFile);
  // The file name and the reason are known only for the export library's own exception; any other
  // creation error contributes its message alone.
  if (const auto* file = dynamic_cast<const EkxExportOutputFile*>(&E))
    throw EkxGridExport(text + " \"" + file->FileName() + "\": " + file->Reason());
  throw EkxGridExport(text + ": " + E.Message());
}

}  // namespace

// Reached through Ctor::Create when the exporter class is abstract, as TkxGridCustomExport is with
// its pure RegisterStyles; concrete classes are constructed there instead.
TkxGridCustomExport* TkxGridCustomExportMeta::Create(const AnsiString& AFileName, int AExportType,
                                                     TkxCustomGridView* AGridView,
                                                     TkxCustomGridViewInfo* AViewInfo) const {
  (void)AFileName, (void)AExportType, (void)AGridView, (void)AViewInfo;
  AbstractError(ClassName().c_str());
}

TkxGridCustomExport::TkxGridCustomExport(const AnsiString& AFileName, int AExportType,
                                         TkxCustomGridView* AGridView,
                                         TkxCustomGridViewInfo* AViewInfo)
    : gridView_(AGridView),
      exportType_(AExportType),
      fileName_(AFileName),
      viewInfo_(AViewInfo),
      guard_(AGridView) {
  TkxCustomExportProvider* provider = nullptr;
  try {
    provider = TkxExport::CreateProvider(AExportType, AFileName);
  } catch (const EFCreateError& E) {
    RefuseExportOutputFile(E);
  }
  // From here on the provider is used through the interface in provider_; the raw pointer is not
  // kept.
  Supports(provider, provider_);
}

// Without a layout of its own the export asks the view on each call, so this may be called only
// while the view lives.
TkxCustomGridViewInfo* TkxGridCustomExport::ViewInfo() const {
  return viewInfo_ ? viewInfo_ : static_cast<TkxCustomGridViewInfo*>(gridView_->ViewInfo());
}

// Goes up the whole chain of masters, so a detail nested in a detail also ends when the outermost
// view is gone. The master export has to outlive this one.
void TkxGridCustomExport::EndIfGone() const {
  if (!guard_.ViewAlive()) throw EkxGridExportEnded();
  if (master_) master_->EndIfGone();
}

TkxCustomEditProperties* TkxGridCustomExport::ItemProperties(TkxCustomGridTableItem* AItem,
                                                             TkxCustomGridRecord* ARecord) const {
  TkxCustomEditProperties* properties = AItem->GetProperties(ARecord);
  // The handler may have freed the view, and the properties with it, so the check comes before the
  // pointer reaches the caller.
  EndIfGone();
  return properties;
}

AnsiString TkxGridCustomExport::DisplayText(TkxCustomGridRecord* ARecord,
                                            TkxCustomGridTableItem* AItem) const {
  AnsiString text;
  ARecord->GetDisplayText(AItem->Index(), text);
  EndIfGone();
  return text;
}

AnsiString TkxGridCustomExport::DataText(TkxCustomGridRecord* ARecord,
                                         TkxCustomGridTableItem* AItem) const {
  TkxCustomEditProperties* properties = ItemProperties(AItem, ARecord);
  // Without properties, or with a non-zero value source, the text comes from the record, which
  // runs the display text handler as well.
  if (!properties || properties->GetEditValueSource(false) != 0) return DisplayText(ARecord, AItem);
  // The whole text: a memo's shortened display would lose the rest of a note.
  return WideStringToString(properties->GetDisplayText(ARecord->GetValue(AItem->Index()), true));
}

Variant TkxGridCustomExport::DataValue(TkxCustomGridRecord* ARecord,
                                       TkxCustomGridTableItem* AItem) const {
  TkxCustomEditProperties* properties = ItemProperties(AItem, ARecord);
  if (Is<TkxCustomDateEditProperties>(properties) ||
      Is<TkxCustomCurrencyEditProperties>(properties) ||
      Is<TkxCustomSpinEditProperties>(properties) || Is<TkxCustomCalcEditProperties>(properties) ||
      Is<TkxCustomTimeEditProperties>(properties))
    return ARecord->GetValue(AItem->Index());
  // DataText fetches the properties again, so the properties handler runs twice for such a cell.
  return Variant(DataText(ARecord, AItem));
}

void TkxGridCustomExport::SetProviderRange(int AColumns, int ARows, bool IsVisible) {
  constexpr int kSheetRows = 65536, kSheetColumns = 256;
  // The limits themselves still fit: 65536 rows pass and 65537 are refused. Other export types are
  // not checked.
  if (exportType_ == ExportTypeXLS && (ARows > kSheetRows || AColumns > kSheetColumns))
    throw EkxGridExport(
        Format(LoadResourceStringText(&SkxGridExportTooLargeForSheet), {ARows, AColumns}));
  provider_->SetRange(AColumns, ARows, IsVisible);
}

void TkxGridCustomExport::Prepare() {
  IntfPtr<IkxExportTextParams> params;
  // Providers that take no text parameters are skipped, so the entry point can fill the list for
  // every export type.
  if (!Supports(provider_.get(), params)) return;
  for (const AnsiString& text : textParams_) params->AddParam(text);
}

// Nothing here calls ExportRows: an override of Prepare has to see that the cells are written
// before Commit makes the file.
void TkxGridCustomExport::DoExport() {
  Prepare();
  Commit();
}

void TkxGridCustomExport::Commit() {
  // The providers make their files only here.
  try {
    provider_->Commit();
  } catch (const EFCreateError& E) {
    // Gives the same message as a refusal in the constructor, so callers handle one exception type
    // whichever step fails.
    RefuseExportOutputFile(E);
  }
}

// --- the exporter classes -----------------------------------------------------------------

TkxGridCustomExportClass GetGridExportClass(TkxCustomGridView* AGridView) {
  // Tested before the plain table view: a banded view that also counts as a table view would
  // otherwise get the exporter without bands.
  if (Is<TkxGridBandedTableView>(AGridView)) return &TkxGridBandedTableViewExport::StaticClass();
  if (Is<TkxGridTableView>(AGridView)) return &TkxGridTableViewExport::StaticClass();
  // Only a card view is laid out as cards: a view of no known kind has
  // nothing the exporters could read.
  if (Is<TkxGridCardView>(AGridView)) return &TkxGridCardViewExport::StaticClass();
  throw EkxGridExport(LoadResourceStringText(&SkxGridViewNotExistError));
}

// --- entry points -------------------------------------------------------------------------

void ExportGridToFile(const AnsiString& AFileName, int AExportType, TkxCustomGrid* AGrid,
                      bool AExpand, bool ASaveAll, bool AUseNativeFormat,
                      const AnsiString& ASeparator, const AnsiString& ABeginString,
                      const AnsiString& AEndString, const AnsiString& AFileExt) {
  // No grid is not an error: the call returns without making a file.
  if (!AGrid) return;
  AnsiString fileName = AFileName;
  // The extension is passed without its dot: "report.txt" with "html" becomes "report.html". An
  // empty one keeps the name as given.
  if (!AFileExt.empty()) fileName = ChangeFileExt(fileName, "." + AFileExt);
  if (!AGrid->ActiveLevel())
    throw EkxGridExport(LoadResourceStringText(&SkxGridLevelNotExistError));
  TkxCustomGridView* view = AGrid->FocusedView();
  TkxCustomGridView* levelView = view && view->Level() ? view->Level()->GridView() : nullptr;
  if (!levelView) throw EkxGridExport(LoadResourceStringText(&SkxGridViewNotExistError));
  // The class is chosen by the view assigned to the level, while the exporter below reads the
  // focused view itself.
  TkxGridCustomExportClass exportClass = GetGridExportClass(levelView);

  TkxGridCustomExport* exporter = exportClass->Create(fileName, AExportType, view, nullptr);
  // Declared before the grid mode guard, so it runs after it: restoring the mode still asks the
  // exporter whether the view lives.
  TkxFinally freeExporter([exporter] { exporter->Free(); });
  exporter->SetExpand(AExpand);
  exporter->SetSaveAll(ASaveAll);
  exporter->SetNativeFormat(AUseNativeFormat);
  // The order is fixed, as Prepare passes the strings on by position: separator, begin string, end
  // string.
  exporter->TextParams().push_back(ASeparator);
  exporter->TextParams().push_back(ABeginString);
  exporter->TextParams().push_back(AEndString);

  try {
    // In grid mode the view holds only a buffer of the dataset: all records
    // are loaded for the export, and grid mode comes back whatever happens
    // while the view lives.
    if (auto* dc = dynamic_cast<TkxGridDBDataController*>(view->DataController())) {
      TkxDBDataModeController* mode = dc->DataModeController();
      const bool gridMode = mode->GridMode();
      // Runs on normal exit and on an exception alike. The mode object is reached through the
      // view, so it is left alone once the view is gone.
      TkxFinally restore([exporter, mode, gridMode] {
        if (exporter->ViewAlive()) mode->SetGridMode(gridMode);
      });
      mode->SetGridMode(false);
      // Leaving grid mode loads records and may reach a handler that frees the view, so this is
      // checked before the export reads anything.
      exporter->EndIfGone();
      exporter->DoExport();
    } else {
      exporter->DoExport();
    }
  } catch (const EkxGridPaintEnded&) {
    // A handler freed the view, or the grid: the export ended before its
    // commit, so no file was made and a file of that name stays as it was.
    if (exporter->ViewAlive()) throw;
    // The exporter outlives the view and its guard can still be asked. With the view alive the
    // exception passes on unchanged; otherwise the caller gets the export's own exception type.
    throw EkxGridExport(LoadResourceStringText(&SkxGridViewNotExistError));
  }
}

void ExportGridToHtml(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand,
                      bool ASaveAll, const AnsiString& AFileExt) {
  // The three empty strings still enter the parameter list, but matter only to a provider that
  // takes text parameters.
  ExportGridToFile(AFileName, ExportTypeHTML, AGrid, AExpand, ASaveAll, false, "", "", "",
                   AFileExt);
}

void ExportGridToXml(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand, bool ASaveAll,
                     const AnsiString& AFileExt) {
  ExportGridToFile(AFileName, ExportTypeXML, AGrid, AExpand, ASaveAll, false, "", "", "", AFileExt);
}

void ExportGridToXls(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand, bool ASaveAll,
                     bool AUseNativeFormat, const AnsiString& AFileExt) {
  // Of the four wrappers only this one passes the native format on, so that cells can carry typed
  // values; the others fix it to false.
  ExportGridToFile(AFileName, ExportTypeXLS, AGrid, AExpand, ASaveAll, AUseNativeFormat, "", "", "",
                   AFileExt);
}

void ExportGridToText(const AnsiString& AFileName, TkxCustomGrid* AGrid, bool AExpand,
                      bool ASaveAll, const AnsiString& ASeparator, const AnsiString& ABeginString,
                      const AnsiString& AEndString, const AnsiString& AFileExt) {
  ExportGridToFile(AFileName, ExportTypeText, AGrid, AExpand, ASaveAll, false, ASeparator,
                   ABeginString, AEndString, AFileExt);
}

// --- set-up -------------------------------------------------------------------------------

namespace {

// Adapts the framework's conversion to the plain 32-bit signature under which it is handed to the
// export library.
int32_t FrameworkColorToRGB(int32_t AColor) {
  return static_cast<int32_t>(ColorToRGB(static_cast<TColor>(AColor)));
}

}  // namespace

void kxExportGrid4LinkInitialize() {
  kxExportInit(LoadResourceStringText, FrameworkColorToRGB, true);
}

KL_CLASS_IMPL(TkxGridCustomExport)
KL_CLASS_IMPL(TkxGridTableViewExport)
KL_CLASS_IMPL(TkxGridBandedTableViewExport)
KL_CLASS_IMPL(TkxGridCardViewExport)
