// Horizontal alignment of text, shared by controls and dataset fields.
#pragma once

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify
