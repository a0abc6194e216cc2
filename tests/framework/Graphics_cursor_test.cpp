/*
 * These tests check a table that maps cursor numbers to platform cursor handles. Standard numbers
 * answer the system cursors, custom numbers answer what was loaded from resources or set by hand,
 * and unregistered numbers fall back to the current default. The same table also holds the current
 * screen cursor, which the last test compares with what the platform reports. Each test makes its
 * own table, so registrations do not carry over.
 */
#include <gtest/gtest.h>

#include "Graphics.h"

namespace {

TEST(Cursors, StandardIdentifiersAnswerTheSystemCursors) {
  TScreenCursors table;
  // Loading a system cursor with a null instance gives a shared handle, so handles can be compared
  // directly and need no destroying.
  EXPECT_EQ(table.Cursors(crDefault), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(table.Cursors(crArrow), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(table.Cursors(crHourGlass), LoadCursorA(nullptr, IDC_WAIT));
  EXPECT_EQ(table.Cursors(crIBeam), LoadCursorA(nullptr, IDC_IBEAM));
  EXPECT_EQ(table.Cursors(crHSplit), LoadCursorA(nullptr, IDC_SIZEWE));
  // A null handle is the right answer here, since it shows no cursor. It must not be mistaken for
  // an unregistered number, which gives the default.
  EXPECT_EQ(table.Cursors(crNone), nullptr);
  // Unknown numbers fall back to the default cursor.
  EXPECT_EQ(table.Cursors(12345), table.Cursors(crDefault));
  EXPECT_EQ(table.Cursors(-500), table.Cursors(crDefault));
  // The fixed numbers of the framework's cursors.
  EXPECT_EQ(crArrow, -2);
  EXPECT_EQ(crDrag, -12);
  EXPECT_EQ(crHSplit, -14);
  EXPECT_EQ(crVSplit, -15);
  EXPECT_EQ(crMultiDrag, -16);
}

TEST(Cursors, CustomIdentifiersLoadFromResources) {
  static const char* const kNames[] = {
      "KX_DRAGCOPYCURSOR", "KX_FULLSCROLLCURSOR",  "KX_HORSCROLLCURSOR",  "KX_VERSCROLLCURSOR",
      "KX_UPSCROLLCURSOR", "KX_RIGHTSCROLLCURSOR", "KX_DOWNSCROLLCURSOR", "KX_LEFTSCROLLCURSOR",
      "KX_REMOVECURSOR",   "KX_VERTSIZECURSOR",    "KX_HORZSIZECURSOR",   "KX_MULTIDRAGCURSOR",
      "KX_NODROPCURSOR",   "KX_DRAGCURSOR"};
  TScreenCursors table;
  // The position in kNames fixes the number: entry 0 becomes 2100 and entry 13, the last, becomes
  // 2113. Reordering the names would change which cursor a number gives.
  for (int i = 0; i < 14; ++i) LoadCursorResource(table, 2100 + i, HInstance(), kNames[i]);
  LoadCursorResource(table, -1124, HInstance(), "KTTLDELETECURSOR");
  for (TCursor id = 2100; id <= 2113; ++id) {
    HCURSOR h = table.Cursors(id);
    EXPECT_NE(h, nullptr) << id;
    EXPECT_NE(h, table.Cursors(crDefault)) << id;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(h, &info)) << id;
    // The platform describes icons and cursors with the same record; fIcon is false for a cursor,
    // and only then does the hotspot come from the data.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 4u);
    // GetIconInfo makes new bitmaps which the caller must delete. A monochrome cursor has no
    // colour bitmap, hence the test for null.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  EXPECT_NE(table.Cursors(-1124), table.Cursors(crDefault));
  EXPECT_NE(table.Cursors(2100), table.Cursors(2101));
  try {
    LoadCursorResource(table, 2200, HInstance(), "NOSUCHCURSOR");
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource NOSUCHCURSOR not found");
  }
  // A nil handle removes a registration.
  table.SetCursors(2100, nullptr);
  EXPECT_EQ(table.Cursors(2100), table.Cursors(crDefault));
}

TEST(Cursors, CursorFilesKeptAsRawDataLoadIntoTheTable) {
  TScreenCursors table;
  LoadCursorFileResource(table, 2300, HInstance(), "ARROWCURSORFILE");
  HCURSOR h = table.Cursors(2300);
  ASSERT_NE(h, table.Cursors(crDefault));
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(h, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 4u);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // A missing resource, raw data that is no cursor file, and a cursor kept
  // as a cursor resource rather than as raw data.
  for (const char* name : {"NOSUCHCURSORFILE", "NOTACURSORFILE", "KX_DRAGCURSOR"}) {
    try {
      LoadCursorFileResource(table, 2301, HInstance(), name);
      // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would leave the test.
      ADD_FAILURE() << name << ": no exception";
    } catch (const EResNotFound& e) {
      EXPECT_EQ(AnsiString(e.what()), AnsiString("Resource ") + name + " not found");
    }
    // A failed load must leave no entry behind, so the number still answers the default.
    EXPECT_EQ(table.Cursors(2301), table.Cursors(crDefault)) << name;
  }
}

TEST(Cursors, ReplacingTheDefaultAndStandardCursors) {
  TScreenCursors table;
  HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
  table.SetCursors(crDefault, cross);
  EXPECT_EQ(table.Cursors(crDefault), cross);
  // Unknown numbers follow the default as it is now, not the arrow it started with. Setting a null
  // handle afterwards brings the arrow back.
  EXPECT_EQ(table.Cursors(777), cross);
  table.SetCursors(crDefault, nullptr);
  EXPECT_EQ(table.Cursors(crDefault), LoadCursorA(nullptr, IDC_ARROW));
}

TEST(Cursors, ScreenCursorHourGlassAndBackRestoresThePrevious) {
  TScreenCursors table;
  // The table keeps no stack of cursors: the caller saves the old number and sets it again. The
  // last part repeats this with a cursor other than the default.
  TCursor previous = table.Cursor();
  EXPECT_EQ(previous, crDefault);
  table.SetCursor(crHourGlass);
  EXPECT_EQ(table.Cursor(), crHourGlass);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
  table.SetCursor(previous);
  EXPECT_EQ(table.Cursor(), crDefault);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));

  table.SetCursor(crIBeam);
  table.SetCursor(crHourGlass);
  table.SetCursor(crIBeam);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));
}

}  // namespace
