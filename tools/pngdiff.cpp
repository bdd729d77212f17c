// SPDX-License-Identifier: MIT
// pngdiff EXPECTED.png ACTUAL.png [DIFF.png]
// pngdiff --at PICTURE.png X Y [X Y ...]
//
// Compares two pictures by their colours, not by their bytes: the same
// screen written by another libpng or zlib, or at another compression
// level, or in another colour type, is the same screen. Exits 0 when every
// pixel has the same RGB value, 1 when some differ (their number and the
// first few are printed, and DIFF.png shows where), 2 when a file cannot
// be read or the sizes differ. Alpha is not compared: the shots are
// opaque, and a picture is judged by the colours a person would see.
//
// With --at it prints the colour of each pixel asked for, one "X Y #rrggbb"
// line each, so a script can hold a picture to what it must show; it exits
// 2 when the picture cannot be read or a pixel lies outside it.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Large enough for any screen; a garbage header asking for more is refused
// before anything is allocated.
constexpr png_uint_32 MAX_SIDE = 16384;
constexpr int LISTED = 10;
// Differing pixels, and a ring round them so that a single one is found at
// a glance on a full-size picture.
constexpr std::uint8_t MARK[3] = {0xff, 0x00, 0xff};
constexpr std::uint8_t RING[3] = {0xff, 0xe0, 0x00};
constexpr int RING_RADIUS = 4;

struct Picture {
  png_uint_32 w = 0, h = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row after row
};

// libpng reports through these; the message is kept for our own line.
struct ErrorSink {
  char text[200];
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp msg) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->text, sizeof sink->text, "%s", msg ? msg : "libpng error");
  png_longjmp(png, 1);
}

// Warnings (an odd ancillary chunk, a colour profile libpng dislikes) do not
// change the pixels; they would only clutter the test log.
void on_png_warning(png_structp, png_const_charp) {}

// libpng's own reader says only "Read Error" when the file runs out.
void read_from_file(png_structp png, png_bytep data, std::size_t length) {
  auto* f = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, f) != length)
    png_error(png, std::ferror(f) ? "read error" : "the file ends too early (truncated?)");
}

// Everything between setjmp and a longjmp out of libpng is plain data
// owned by the caller, so the jump skips no destructor.
bool decode(std::FILE* f, Picture& pic, std::vector<png_bytep>& rows, ErrorSink& sink) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
  if (!png) {
    std::snprintf(sink.text, sizeof sink.text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(sink.text, sizeof sink.text, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
  png_set_read_fn(png, f, read_from_file);
  png_read_info(png, info);

  // Whatever the file holds, read it as 8-bit RGB.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  pic.w = png_get_image_width(png, info);
  pic.h = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(pic.w) * 3) {
    std::snprintf(sink.text, sizeof sink.text, "unexpected row layout after conversion to RGB");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // The sides are limited above, so this cannot overflow; a failed
  // allocation is reported like any other unreadable file.
  bool allocated = true;
  try {
    pic.rgb.resize(std::size_t(pic.w) * pic.h * 3);
    rows.resize(pic.h);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) {
    std::snprintf(sink.text, sizeof sink.text, "out of memory for %ux%u pixels", unsigned(pic.w),
                  unsigned(pic.h));
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  for (png_uint_32 y = 0; y < pic.h; y++) rows[y] = pic.rgb.data() + std::size_t(y) * pic.w * 3;
  png_read_image(png, rows.data());
  // Reading on to IEND catches a file cut short after its last pixels.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool load(const char* path, Picture& pic, std::string& why) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  png_byte sig[8];
  std::size_t got = std::fread(sig, 1, sizeof sig, f);
  if (got != sizeof sig || png_sig_cmp(sig, 0, sizeof sig) != 0) {
    std::fclose(f);
    why = "not a PNG file";
    return false;
  }
  std::rewind(f);
  std::vector<png_bytep> rows;
  ErrorSink sink{};
  bool ok = decode(f, pic, rows, sink);
  std::fclose(f);
  if (!ok) why = sink.text;
  return ok;
}

bool write_rgb(const char* path, const Picture& pic, ErrorSink& sink) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::snprintf(sink.text, sizeof sink.text, "%s", std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    std::snprintf(sink.text, sizeof sink.text, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, pic.w, pic.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < pic.h; y++)
    png_write_row(png, pic.rgb.data() + std::size_t(y) * pic.w * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) {
    std::snprintf(sink.text, sizeof sink.text, "%s", std::strerror(errno));
    return false;
  }
  return true;
}

// The expected picture, grey and dark so that the marks stand out on any
// screen, with a ring round each differing pixel and the pixel itself on top.
Picture difference_picture(const Picture& expected, const std::vector<bool>& differs) {
  Picture out = expected;
  const long w = long(expected.w), h = long(expected.h);
  for (std::size_t i = 0; i < differs.size(); i++) {
    std::uint8_t* p = &out.rgb[i * 3];
    unsigned luma = (299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000u;
    std::uint8_t dim = std::uint8_t(40 + luma * 3 / 8);
    p[0] = p[1] = p[2] = dim;
  }
  for (long y = 0; y < h; y++)
    for (long x = 0; x < w; x++) {
      if (!differs[std::size_t(y * w + x)]) continue;
      for (long dy = -RING_RADIUS; dy <= RING_RADIUS; dy++)
        for (long dx = -RING_RADIUS; dx <= RING_RADIUS; dx++) {
          long rx = x + dx, ry = y + dy;
          bool edge = dx == -RING_RADIUS || dx == RING_RADIUS || dy == -RING_RADIUS || dy == RING_RADIUS;
          if (!edge || rx < 0 || ry < 0 || rx >= w || ry >= h) continue;
          std::size_t j = std::size_t(ry * w + rx);
          if (!differs[j]) std::memcpy(&out.rgb[j * 3], RING, 3);
        }
    }
  for (std::size_t i = 0; i < differs.size(); i++)
    if (differs[i]) std::memcpy(&out.rgb[i * 3], MARK, 3);
  return out;
}

void usage(void) {
  std::fprintf(stderr,
               "usage: pngdiff EXPECTED.png ACTUAL.png [DIFF.png]\n"
               "       pngdiff --at PICTURE.png X Y [X Y ...]\n");
}

// A coordinate: digits only, below the largest side a picture may have.
bool coordinate(const char* s, png_uint_32* out) {
  if (*s == 0 || std::strlen(s) > 5) return false;
  png_uint_32 v = 0;
  for (const char* p = s; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + png_uint_32(*p - '0');
  }
  *out = v;
  return true;
}

int colours_at(int argc, char** argv) {
  if (argc < 5 || (argc - 3) % 2 != 0) {
    usage();
    return 2;
  }
  Picture pic;
  std::string why;
  if (!load(argv[2], pic, why)) {
    std::fprintf(stderr, "pngdiff: cannot read %s: %s\n", argv[2], why.c_str());
    return 2;
  }
  for (int k = 3; k < argc; k += 2) {
    png_uint_32 x, y;
    if (!coordinate(argv[k], &x) || !coordinate(argv[k + 1], &y)) {
      std::fprintf(stderr, "pngdiff: \"%s %s\" is no pixel\n", argv[k], argv[k + 1]);
      return 2;
    }
    if (x >= pic.w || y >= pic.h) {
      std::fprintf(stderr, "pngdiff: %u,%u lies outside the %ux%u picture %s\n", unsigned(x),
                   unsigned(y), unsigned(pic.w), unsigned(pic.h), argv[2]);
      return 2;
    }
    const std::uint8_t* p = &pic.rgb[(std::size_t(y) * pic.w + x) * 3];
    std::printf("%u %u #%02x%02x%02x\n", unsigned(x), unsigned(y), p[0], p[1], p[2]);
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--at") == 0) return colours_at(argc, argv);
  if (argc != 3 && argc != 4) {
    usage();
    return 2;
  }
  const char* names[2] = {argv[1], argv[2]};
  Picture pics[2];
  for (int k = 0; k < 2; k++) {
    std::string why;
    if (!load(names[k], pics[k], why)) {
      std::fprintf(stderr, "pngdiff: cannot read %s: %s\n", names[k], why.c_str());
      return 2;
    }
  }
  const Picture &want = pics[0], &got = pics[1];
  if (want.w != got.w || want.h != got.h) {
    std::fprintf(stderr, "pngdiff: sizes differ: expected %ux%u, got %ux%u (%s)\n", unsigned(want.w),
                 unsigned(want.h), unsigned(got.w), unsigned(got.h), names[1]);
    return 2;
  }

  const std::size_t n = std::size_t(want.w) * want.h;
  std::vector<bool> differs(n, false);
  std::size_t count = 0;
  png_uint_32 x0 = want.w, y0 = want.h, x1 = 0, y1 = 0;
  for (std::size_t i = 0; i < n; i++) {
    if (std::memcmp(&want.rgb[i * 3], &got.rgb[i * 3], 3) == 0) continue;
    differs[i] = true;
    png_uint_32 x = png_uint_32(i % want.w), y = png_uint_32(i / want.w);
    if (count < std::size_t(LISTED)) {
      const std::uint8_t *e = &want.rgb[i * 3], *a = &got.rgb[i * 3];
      if (count == 0) std::printf("  first differing pixels (x,y):\n");
      std::printf("  %u,%u expected #%02x%02x%02x got #%02x%02x%02x\n", unsigned(x), unsigned(y), e[0],
                  e[1], e[2], a[0], a[1], a[2]);
    }
    count++;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  if (count == 0) return 0;
  if (count > std::size_t(LISTED)) std::printf("  ... and %zu more\n", count - std::size_t(LISTED));
  std::printf("  %zu of %zu pixels differ, within x %u..%u, y %u..%u\n", count, n, unsigned(x0),
              unsigned(x1), unsigned(y0), unsigned(y1));

  if (argc == 4) {
    ErrorSink sink{};
    if (!write_rgb(argv[3], difference_picture(want, differs), sink)) {
      std::fprintf(stderr, "pngdiff: cannot write %s: %s\n", argv[3], sink.text);
      return 2;
    }
    std::printf("  difference picture: %s\n", argv[3]);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int status = run(argc, argv);
  std::fflush(stdout);
  return status;
}
