// The data type of a header section's column and how a section's content is
// painted: shared by the header, the tree's sorting, its cell styles and its
// in-place editing. The ordinals are stored as single bytes.
#pragma once

#include <cstdint>

enum TKlFieldType : uint8_t {
  sftCustom,
  sftText,
  sftNumber,
  sftFloating,
  sftDateTime,
  sftDate,
  sftTime,
  sftPicture,
  sftEnum,
  sftBLOB,
  sftUndef,
  sftBool,
  sftCurrency,
  sftMemo
};

enum TKlSectionStyle : uint8_t { KlhsText, KlhsOwnerDraw, KlhsPictureOnly };

enum TKlSSortMode : uint8_t { hsmNone, hsmAscend, hsmDescend };
