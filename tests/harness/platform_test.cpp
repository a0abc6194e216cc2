// Proves the platform the project stands on: real windows and GDI under the
// test prefix, SQLite and the JPEG library as built from the Debian sources.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <sqlite3.h>
}

namespace {

// The process id in the name keeps two runs at the same time off each other's file. GetTempPathA
// returns the folder with its trailing backslash, so the name is appended directly.
std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + "keyloom-harness-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// Written by RecordingProc and read by the test without a lock: SendMessageA to a window of the
// calling thread runs the procedure directly and returns after it.
UINT g_lastMessage = 0;
WPARAM g_lastWParam = 0;

LRESULT CALLBACK RecordingProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_APP + 7) {
    g_lastMessage = msg;
    g_lastWParam = w;
    // SendMessageA hands this value back to the sender, so seeing 42 there proves that the message
    // went through this procedure and not through the default one.
    return 42;
  }
  return DefWindowProcA(wnd, msg, w, l);
}

TEST(Platform, WindowReceivesMessagesAndPaintsIntoBitmap) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KeyloomHarnessWindow";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND wnd = CreateWindowExA(0, wc.lpszClassName, "harness", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                             nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(SendMessageA(wnd, WM_APP + 7, 1234, 0), 42);
  EXPECT_EQ(g_lastMessage, static_cast<UINT>(WM_APP + 7));
  EXPECT_EQ(g_lastWParam, 1234u);

  HDC screen = GetDC(wnd);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 20;
  // A negative height makes the bitmap top-down: row 0 comes first in memory, which the index into
  // px below relies on.
  bi.bmiHeader.biHeight = -20;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all = {0, 0, 20, 20};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT inner = {5, 5, 15, 15};
  FillRect(mem, &inner, red);
  // GDI may batch drawing calls, so the batch is flushed before the pixels are read straight from
  // memory.
  GdiFlush();
  EXPECT_EQ(GetPixel(mem, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 4, 4), RGB(255, 255, 255));
  // FillRect leaves out the right and bottom edges: {5, 5, 15, 15} covers pixels 5 to 14, so (15,
  // 15) is still white, as is (4, 4).
  EXPECT_EQ(GetPixel(mem, 15, 15), RGB(255, 255, 255));
  auto* px = static_cast<const unsigned*>(bits);
  // Pixel (10, 10) is element 210 of the 20-wide rows. A 32-bit DIB keeps red in bits 16 to 23,
  // whereas a COLORREF keeps it in the lowest byte, hence 0xFF0000 here. The mask drops the unused
  // top byte.
  EXPECT_EQ(px[10 * 20 + 10] & 0xFFFFFF, 0xFF0000u);  // BGRA in memory
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(mem, old);
  DeleteObject(red);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(wnd, screen);
  DestroyWindow(wnd);
}

TEST(Platform, SqliteStoresAndReadsBackARow) {
  std::string path = TempPath("sqlite.db");
  // Process ids are reused: a file left by an earlier run would make CREATE TABLE fail.
  DeleteFileA(path.c_str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                         "INSERT INTO t(name) VALUES('first account');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closing and opening again makes the row come from the file and not from the first connection's
  // cache.
  sqlite3_close(db);

  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, name FROM t", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // An INTEGER PRIMARY KEY left out of the INSERT is numbered by SQLite, starting at 1 in an empty
  // table.
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "first account");
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  // The statement is finalized before the close: with one still open, sqlite3_close refuses and
  // the file stays open.
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(Platform, JpegCompressesAndDecompresses) {
  const int w = 32, h = 24;
  std::vector<unsigned char> rgb(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[(y * w + x) * 3];
      // The gradients stay within a byte: at most 31 * 8 = 248 here and 23 * 10 = 230 for green.
      p[0] = static_cast<unsigned char>(x * 8);
      p[1] = static_cast<unsigned char>(y * 10);
      p[2] = 128;
    }

  jpeg_compress_struct c;
  jpeg_error_mgr cerr;
  c.err = jpeg_std_error(&cerr);
  jpeg_create_compress(&c);
  // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself. It belongs to the
  // caller, outlives the compressor, serves as the decompressor's input and is released with free
  // at the end.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before. They also set a quality, so the
  // call for 95 comes after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[c.next_scanline * w * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  ASSERT_GT(outSize, 100u);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xD8);

  jpeg_decompress_struct d;
  jpeg_error_mgr derr;
  d.err = jpeg_std_error(&derr);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, out, outSize);
  ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
  jpeg_start_decompress(&d);
  EXPECT_EQ(static_cast<int>(d.output_width), w);
  EXPECT_EQ(static_cast<int>(d.output_height), h);
  ASSERT_EQ(d.output_components, 3);
  std::vector<unsigned char> back(w * h * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &back[d.output_scanline * w * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  free(out);
  int worst = 0;
  // JPEG is lossy, so the test bounds the largest difference of a single channel value instead of
  // asking for equal bytes.
  for (size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(rgb[i] - back[i]));
  EXPECT_LE(worst, 24);
}

}  // namespace
