// The column control's layout in the registry or an INI file: the control's
// own values under a path P, one section per band under "P\Band\Band<n>" and
// one per column under "P\Columns\<name>". Bands are matched by their
// collection ID, columns by name; values missing from the store keep the
// control's current ones.
#include <algorithm>
#include <map>

#include "Forms.h"
#include "Registry.h"
#include "ktTreeListColumns.h"
#include "ktUtils.h"

namespace kt {

namespace {

// A leading "\" and no trailing one.
AnsiString NormalizePath(AnsiString Path) {
  while (!Path.empty() && Path.back() == '\\') Path.pop_back();
  // A path of nothing but backslashes has been stripped to empty by now and becomes a single "\".
  if (Path.empty() || Path.front() != '\\') Path.insert(Path.begin(), '\\');
  return Path;
}

// The key a position is sorted under: right-aligned in 11 characters.
AnsiString PositionKey(int Position, int Order) {
  // The map in LoadLayoutFrom orders its keys as text, so the numbers are padded to one width: 9
  // sorts before 10 because a space comes before the digit 1. Eleven characters hold the longest
  // int, "-2147483648".
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%11d", Position);
  // The current order breaks ties, so equal positions keep it.
  char tie[16];
  // The tie also keeps the keys distinct: two columns stored at 3 and now at 2 and 5 end in
  // "3000002" and "3000005". With equal keys, one would replace the other in the map.
  snprintf(tie, sizeof tie, "%06d", Order);
  return AnsiString(buffer) + tie;
}

}  // namespace

// A set section name wins; otherwise form "Main" and control "Tree" give "\Main_Tree". Loading
// prefers the name of the parent form as it is now, while saving relies on parentFormName_ alone,
// so both reach the same section only while the two names agree.
AnsiString TCustomktTreeListControl::IniPath(bool Loading) {
  if (!IniSectionName().empty()) return NormalizePath(IniSectionName());
  AnsiString form = parentFormName_;
  if (Loading)
    if (TCustomForm* f = GetParentForm(this)) form = f->Name();
  return NormalizePath(form + "_" + Name());
}

// --- entry points -------------------------------------------------------------------------------

void TCustomktTreeListControl::LoadFromRegistry(const AnsiString& Path) {
  // Without the key this returns before the layout load begins, so the control is not touched.
  const AnsiString p = NormalizePath(Path);
  {
    // Opening through the registry INI file would create a missing key.
    TRegistry probe(KEY_READ);
    if (!probe.KeyExists(p)) return;
  }
  // The wrapper works on the INI object through a plain pointer, so it is declared second and
  // destroyed first.
  TOwnedPtr<TRegIniFile> reg = MakeOwned<TRegIniFile>(p);
  TOwnedPtr<TktRegIniWrapper> storage = MakeOwned<TktRegIniWrapper>();
  storage->SetIniObject(reg.get());
  LoadLayoutFrom(storage.get(), p);
}

// Writes over what the key holds, without erasing first as SaveToIniFile does.
void TCustomktTreeListControl::SaveToRegistry(const AnsiString& Path) {
  const AnsiString p = NormalizePath(Path);
  TOwnedPtr<TRegIniFile> reg = MakeOwned<TRegIniFile>(p);
  TOwnedPtr<TktRegIniWrapper> storage = MakeOwned<TktRegIniWrapper>();
  storage->SetIniObject(reg.get());
  SaveLayoutTo(storage.get(), p);
}

void TCustomktTreeListControl::LoadFromIniFile(const AnsiString& FileName) {
  TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(FileName);
  TOwnedPtr<TktRegIniWrapper> storage = MakeOwned<TktRegIniWrapper>();
  storage->SetIniObject(ini.get());
  LoadLayoutFrom(storage.get(), IniPath(true));
}

void TCustomktTreeListControl::SaveToIniFile(const AnsiString& FileName) {
  TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(FileName);
  TOwnedPtr<TktRegIniWrapper> storage = MakeOwned<TktRegIniWrapper>();
  storage->SetIniObject(ini.get());
  const AnsiString p = IniPath(false);
  storage->EraseSectionsWithPrefix(p);
  SaveLayoutTo(storage.get(), p);
  // The memory INI file holds the changes until this call; an exception earlier in the save leaves
  // the file on disk as it was.
  ini->UpdateFile();
}

// Loads at most once in the control's life and not at design time. With both stores enabled the
// INI file is read last, on top of what the registry gave.
void TCustomktTreeListControl::LoadLayout() {
  if (layoutLoaded_ || ComponentState().Contains(csDesigning)) return;
  // Set before the reading starts, so a load that throws is not tried again.
  layoutLoaded_ = true;
  if ((Options() & ktoStoreToRegistry) && !RegistryPath().empty()) LoadFromRegistry(RegistryPath());
  if ((Options() & ktoStoreToIniFile) && !IniFileName().empty()) LoadFromIniFile(IniFileName());
}

// Like LoadLayout, this runs once: the flag is set before writing, and a later call writes nothing
// even if the first one failed. With both options set, both stores are written.
void TCustomktTreeListControl::SaveLayout() {
  if (layoutSaved_ || ComponentState().Contains(csDesigning)) return;
  layoutSaved_ = true;
  if ((Options() & ktoStoreToRegistry) && !RegistryPath().empty()) SaveToRegistry(RegistryPath());
  if ((Options() & ktoStoreToIniFile) && !IniFileName().empty()) SaveToIniFile(IniFileName());
}

// --- saving -------------------------------------------------------------------------------------

void TCustomktTreeListControl::SaveLayoutTo(TktRegIniWrapper* Storage, const AnsiString& Path) {
  SaveTreeListLayout(Storage, Path);
  for (TktTreeListColumn* c : columns_) SaveColumnLayout(Storage, Path, c);
}

void TCustomktTreeListControl::SaveTreeListLayout(TktRegIniWrapper* Storage,
                                                  const AnsiString& Path) {
  Storage->WriteBool(Path, "ShowGrid", ShowGrid());
  Storage->WriteBool(Path, "ShowPreviewGrid", ShowPreviewGrid());
  Storage->WriteInteger(Path, "BandRowCount", bandRowCount_);
  Storage->WriteInteger(Path, "DefaultRowHeight", DefaultRowHeight());
  // -1 stands for the automatic height; LoadTreeListLayout leaves the panel alone when it reads
  // it.
  Storage->WriteInteger(Path, "HeaderPanelRowCount",
                        IsAutoHeaderPanelHeight() ? -1 : headerPanelRowCount_);
  for (int n = 0; n < bands_->Count(); ++n) {
    TktTreeListBand* band = bands_->Items(n);
    const AnsiString section = Path + "\\Band\\Band" + IntToStr(n);
    // The ID ties the section to its band on loading; the number in the section name only tells
    // the sections apart.
    Storage->WriteInteger(section, "ID", band->ID());
    Storage->WriteBool(section, "Visible", band->Visible());
    Storage->WriteInteger(section, "Index", band->Index());
    Storage->WriteInteger(section, "Width", band->Width());
  }
}

void TCustomktTreeListControl::SaveColumnLayout(TktRegIniWrapper* Storage, const AnsiString& Path,
                                                TktTreeListColumn* Column) {
  const AnsiString section = Path + "\\Columns\\" + Column->Name();
  Storage->WriteInteger(section, "BandIndex", Column->BandIndex());
  Storage->WriteInteger(section, "RowIndex", Column->RowIndex());
  Storage->WriteInteger(section, "ColIndex", Column->ColIndex());
  Storage->WriteBool(section, "Visible", Column->Visible());
  Storage->WriteInteger(section, "Index", Column->GetIndex());
  Storage->WriteInteger(section, "Width", Column->Width());
  Storage->WriteInteger(section, "Sorted", static_cast<int>(Column->Sorted()));
  Storage->WriteInteger(section, "SortedOrder", SortedColumnPosition(Column));
  Storage->WriteInteger(section, "StoredRowIndex", Column->requestedRowIndex_);
}

// --- loading ------------------------------------------------------------------------------------

void TCustomktTreeListControl::BeginLayoutLoad(TktRegIniWrapper* Storage) {
  (void)Storage;
  // EndLayoutLoad asks IsMultiSort() again, so the answer must not change during a load, or the
  // sort lock is left unbalanced.
  BeginUpdate();
  if (IsMultiSort()) BeginSortLock();
}

void TCustomktTreeListControl::EndLayoutLoad(TktRegIniWrapper* Storage) {
  (void)Storage;
  // Undone in reverse order: the sort lock ends while the update lock still holds.
  if (IsMultiSort()) EndSortLock();
  EndUpdate();
}

namespace {

// The largest sizes a stored layout may give. A damaged or hand-edited value
// beyond them is taken as the bound, so the layout works and the damage is
// not saved again; the smallest sizes are the control's own minimums.
constexpr int kMaxStoredWidth = 16384;
constexpr int kMaxStoredRowHeight = 1024;

// A missing value gives Default, which is bounded too. With Min 20 and Max 16384, a stored 50000
// becomes 16384 and a stored -5 becomes 20. Min is applied last and wins should it exceed Max.
int StoredSize(TktRegIniWrapper* Storage, const AnsiString& Section, const AnsiString& Ident,
               int Default, int Min, int Max) {
  return std::max(Min, std::min(Storage->ReadInteger(Section, Ident, Default), Max));
}

}  // namespace

void TCustomktTreeListControl::LoadTreeListLayout(TktRegIniWrapper* Storage,
                                                  const AnsiString& Path) {
  SetShowGrid(Storage->ReadBool(Path, "ShowGrid", ShowGrid()));
  SetShowPreviewGrid(Storage->ReadBool(Path, "ShowPreviewGrid", ShowPreviewGrid()));
  SetBandRowCount(Storage->ReadInteger(Path, "BandRowCount", bandRowCount_));
  const int rowHeight =
      StoredSize(Storage, Path, "DefaultRowHeight", DefaultRowHeight(), 1, kMaxStoredRowHeight);
  if (rowHeight != DefaultRowHeight()) SetDefaultRowHeight(rowHeight);
  const int panelRows = Storage->ReadInteger(Path, "HeaderPanelRowCount",
                                             IsAutoHeaderPanelHeight() ? -1 : headerPanelRowCount_);
  // A real row count replaces the automatic height, which is cancelled before the count is set.
  if (panelRows != -1) {
    CancelAutoHeaderPanelHeight();
    SetHeaderPanelRowCount(panelRows);
  }
}

// Takes only what a column can apply on its own. Its index, band and rows depend on the other
// columns too, and LoadLayoutFrom sets them afterwards.
void TCustomktTreeListControl::LoadColumnLayout(TktRegIniWrapper* Storage, const AnsiString& Path,
                                                TktTreeListColumn* Column) {
  const AnsiString section = Path + "\\Columns\\" + Column->Name();
  Column->SetVisible(Storage->ReadBool(section, "Visible", Column->Visible()));
  const int width =
      StoredSize(Storage, section, "Width", Column->Width(), Column->MinWidth(), kMaxStoredWidth);
  if (width != Column->Width()) Column->SetWidth(width);
  const int sorted = Storage->ReadInteger(section, "Sorted", static_cast<int>(Column->Sorted()));
  // A number outside the enumeration is ignored and the column keeps its sort. The test relies on
  // csNone being the lowest value and csUp the highest.
  if (sorted >= csNone && sorted <= csUp)
    Column->SetSorted(static_cast<TktTreeListColumnSort>(sorted));
  // Unlike the other values, a missing one does not fall back to the current position but to -1.
  Column->storedSortOrder_ = Storage->ReadInteger(section, "SortedOrder", -1);
}

// Works in a fixed order inside the locks of BeginLayoutLoad: the control's own values, the bands,
// then the columns' own values, their order, and last their bands and rows. EndLayoutLoad runs on
// success and on an exception, which is passed on; values applied before it stay.
void TCustomktTreeListControl::LoadLayoutFrom(TktRegIniWrapper* Storage, const AnsiString& Path) {
  BeginLayoutLoad(Storage);
  try {
    LoadTreeListLayout(Storage, Path);
    // Bands: matched by ID, placed by their stored index.
    std::map<AnsiString, TktTreeListBand*> bandOrder;
    const int bandCount = bands_->Count();
    for (int n = 0; n < bandCount; ++n) {
      const AnsiString section = Path + "\\Band\\Band" + IntToStr(n);
      // A section that is missing reads as ID -1 and is passed over unless a band has that ID.
      const int id = Storage->ReadInteger(section, "ID", -1);
      TktTreeListBand* band = nullptr;
      for (int b = 0; b < bands_->Count(); ++b)
        if (bands_->Items(b)->ID() == id) band = bands_->Items(b);
      if (!band) continue;
      band->SetVisible(Storage->ReadBool(section, "Visible", band->Visible()));
      band->SetWidth(
          StoredSize(Storage, section, "Width", band->Width(), band->MinWidth(), kMaxStoredWidth));
      // Positions are only collected here. Moving a band at once would shift the current indexes
      // that later bands use as default and tie.
      bandOrder[PositionKey(Storage->ReadInteger(section, "Index", band->Index()), band->Index())] =
          band;
    }
    int place = 0;
    // Stored positions may have gaps, so only their order counts: 7, 2 and 4 become places 2, 0
    // and 1. Going upwards, a move does not disturb the places already filled.
    for (auto& [key, band] : bandOrder) band->SetIndex(place++);
    // Columns: matched by name, placed by their stored index.
    std::map<AnsiString, TktTreeListColumn*> columnOrder;
    // Walks a copy, so the loop stays valid if a setter called on the way changes columns_ itself.
    for (TktTreeListColumn* c : std::vector<TktTreeListColumn*>(columns_)) {
      LoadColumnLayout(Storage, Path, c);
      const AnsiString section = Path + "\\Columns\\" + c->Name();
      columnOrder[PositionKey(Storage->ReadInteger(section, "Index", c->GetIndex()),
                              c->GetIndex())] = c;
    }
    place = 0;
    for (auto& [key, column] : columnOrder) column->SetIndex(place++);
    // Bands and rows are set for the whole list under this lock. It is lowered on both paths, and
    // the single ColumnsChanged call comes after it.
    ++columnsChangeLock_;
    try {
      for (TktTreeListColumn* c : columns_) {
        const AnsiString section = Path + "\\Columns\\" + c->Name();
        c->SetBandIndex(Storage->ReadInteger(section, "BandIndex", c->BandIndex()));
        const int row = Storage->ReadInteger(section, "RowIndex", c->rowIndex_);
        const int stored = Storage->ReadInteger(section, "StoredRowIndex", c->requestedRowIndex_);
        // Both rows go straight into the fields, with negative values raised to 0. They follow
        // SetBandIndex, so a missing RowIndex keeps the row the column has after that call.
        c->rowIndex_ = std::max(row, 0);
        c->requestedRowIndex_ = std::max(stored, 0);
      }
    } catch (...) {
      --columnsChangeLock_;
      throw;
    }
    --columnsChangeLock_;
    ColumnsChanged(nullptr);
    // Has to wait until LoadColumnLayout has given each column its sort and storedSortOrder_; the
    // sort lock is still held here.
    if (IsMultiSort()) RebuildSortedColumns();
  } catch (...) {
    EndLayoutLoad(Storage);
    throw;
  }
  EndLayoutLoad(Storage);
}

}  // namespace kt
