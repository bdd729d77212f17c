// SPDX-License-Identifier: MIT
// The picture on the screen as a PNG file, for the programs' pictures at
// their end and the headless machine's `shot` lines.
#include "desktop/screen_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "platform/backend.h"
#include "platform/graphics.h"

// Writes the framebuffer to a palette PNG through libpng, one row at a time; false means the file
// could not be opened, written or closed, and a partly written file may remain.
bool screen_png_write(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  static png_byte row[SCREEN_W];
  // libpng reports an error in the calls below by jumping back here, so this must be set before
  // them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; i++) {
    palette[i].red = (png_byte)(gfx_palette[i] >> 16);
    palette[i].green = (png_byte)(gfx_palette[i] >> 8);
    palette[i].blue = (png_byte)gfx_palette[i];
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  const uint8_t* fb = gfx_framebuffer();
  for (int y = 0; y < SCREEN_H; y++) {
    // The mask keeps each index within the 16 palette entries.
    for (int x = 0; x < SCREEN_W; x++) row[x] = (png_byte)(fb[y * SCREEN_W + x] & 15);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing writes out what is still buffered, so a full disk may show only here.
  return std::fclose(f) == 0;
}
