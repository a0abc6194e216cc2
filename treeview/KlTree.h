// The tree view control's chief header: its items, their collection and
// what they ask of the tree.
#pragma once

#include "KlCellStyle.h"
#include "KlTreeConsts.h"
#include "KlTreeHost.h"
#include "KlTreeItem.h"
#include "KlTreeItems.h"
#include "KlTreeSort.h"
