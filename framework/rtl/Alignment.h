// Horizontal alignment of text, shared by controls and dataset fields.
#pragma once

#include "TypInfo.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify

KL_ENUM_INFO(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")
