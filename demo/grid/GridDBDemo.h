// The dataset-bound table view's form of the grid demo.
#pragma once

#include <vector>

#include "DemoLauncher.h"
#include "kxGridDBTableView.h"

TCustomForm* CreateDBAccountsForm();
// The editor kinds and their default items per value type and field, in the
// program's order; they go before the grid's units.
std::vector<TUnitEntry> DBDemoEditorUnits();
