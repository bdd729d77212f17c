// SPDX-License-Identifier: MIT
// mibo-icon: the program's icons, cut from a screenshot of the game.
//
//   mibo-icon [--maskable] SHOT.png LEFT TOP RIGHT BOTTOM SIZE OUT.png [SIZE OUT.png]...
//
// Within the box LEFT..RIGHT x TOP..BOTTOM (inclusive) of SHOT, the
// background (the colour of the box's top left pixel, as far as it reaches
// from the box's edges) becomes transparent; what is left, the figure,
// is centred on a square with a little room around it and scaled to SIZE x
// SIZE for each OUT. Background inside the figure stays. An OUT ending in
// ".cpp" is C++ source instead, the window's icon built into the program:
//   extern const int mibo_icon_size;          // SIZE
//   extern const uint32_t mibo_icon_argb[];   // SIZE x SIZE, 0xAARRGGBB
// (the names can be had from src/app/icon.h). The scaling
// averages the area each icon pixel covers, so the figure's dithered
// colours blend as they do to the eye. Status 0 done, 1 when a file cannot
// be read or written or the box holds no figure, 2 for bad arguments.
//
// --maskable makes icons a launcher may cut to any shape: the whole square
// is the background, opaque, and the figure stays within the middle circle
// of four fifths of the side that every shape keeps.
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;   // rows of w pixels, 4 bytes each
  uint8_t* at(int x, int y) { return &rgba[((size_t)y * w + x) * 4]; }
};

bool read_png(const char* path, Image* img) {
  png_image p;
  std::memset(&p, 0, sizeof p);
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&p, path)) {
    std::fprintf(stderr, "mibo-icon: %s: %s\n", path, p.message);
    return false;
  }
  p.format = PNG_FORMAT_RGBA;
  img->w = (int)p.width;
  img->h = (int)p.height;
  img->rgba.assign(PNG_IMAGE_SIZE(p), 0);
  if (!png_image_finish_read(&p, nullptr, img->rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "mibo-icon: %s: %s\n", path, p.message);
    png_image_free(&p);
    return false;
  }
  return true;
}

bool write_png(const char* path, const Image& img) {
  png_image p;
  std::memset(&p, 0, sizeof p);
  p.version = PNG_IMAGE_VERSION;
  p.width = (png_uint_32)img.w;
  p.height = (png_uint_32)img.h;
  p.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&p, path, 0, img.rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "mibo-icon: %s: %s\n", path, p.message);
    return false;
  }
  return true;
}

bool number(const char* s, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < lo || v > hi) return false;
  *out = (int)v;
  return true;
}

// The box cut out, its background made transparent from the edges in.
Image cut_out(Image& shot, int left, int top, int right, int bottom) {
  Image box;
  box.w = right - left + 1;
  box.h = bottom - top + 1;
  box.rgba.resize((size_t)box.w * box.h * 4);
  for (int y = 0; y < box.h; y++)
    std::memcpy(box.at(0, y), shot.at(left, top + y), (size_t)box.w * 4);

  uint8_t bg[4];
  std::memcpy(bg, box.at(0, 0), 4);
  auto is_bg = [&](int x, int y) { return std::memcmp(box.at(x, y), bg, 4) == 0; };
  std::vector<std::pair<int, int>> todo;
  for (int x = 0; x < box.w; x++) todo.push_back({x, 0}), todo.push_back({x, box.h - 1});
  for (int y = 0; y < box.h; y++) todo.push_back({0, y}), todo.push_back({box.w - 1, y});
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || y < 0 || x >= box.w || y >= box.h || !is_bg(x, y)) continue;
    std::memset(box.at(x, y), 0, 4);   // transparent: no longer the background colour
    todo.push_back({x + 1, y});
    todo.push_back({x - 1, y});
    todo.push_back({x, y + 1});
    todo.push_back({x, y - 1});
  }
  return box;
}

// The figure's square of the box: its bounding box, centred, with a
// sixteenth of its size as room on every side. false when the box holds
// nothing but background.
bool figure_square(Image& box, double* x0, double* y0, double* side) {
  int l = box.w, t = box.h, r = -1, b = -1;
  for (int y = 0; y < box.h; y++)
    for (int x = 0; x < box.w; x++)
      if (box.at(x, y)[3] != 0) {
        if (x < l) l = x;
        if (x > r) r = x;
        if (y < t) t = y;
        if (y > b) b = y;
      }
  if (r < 0) return false;
  double w = r - l + 1, h = b - t + 1;
  double big = w > h ? w : h;
  *side = big + 2 * std::ceil(big / 16);
  *x0 = l + w / 2 - *side / 2;
  *y0 = t + h / 2 - *side / 2;
  return true;
}

// The figure on its own background, opaque all over.
void on_background(Image& icon, const uint8_t bg[4]) {
  for (int y = 0; y < icon.h; y++)
    for (int x = 0; x < icon.w; x++) {
      uint8_t* q = icon.at(x, y);
      double a = q[3] / 255.0;
      for (int c = 0; c < 3; c++) q[c] = (uint8_t)std::lround(q[c] * a + bg[c] * (1 - a));
      q[3] = 255;
    }
}

// Each icon pixel is the average of the source area it covers, weighted by
// how much of each source pixel falls in it; colours are premultiplied by
// their opacity so the transparent surroundings darken nothing.
Image scaled(Image& box, double x0, double y0, double side, int size) {
  Image icon;
  icon.w = icon.h = size;
  icon.rgba.assign((size_t)size * size * 4, 0);
  double step = side / size;
  for (int oy = 0; oy < size; oy++)
    for (int ox = 0; ox < size; ox++) {
      double sx0 = x0 + ox * step, sx1 = sx0 + step;
      double sy0 = y0 + oy * step, sy1 = sy0 + step;
      double acc[4] = {0, 0, 0, 0};
      for (int y = (int)std::floor(sy0); y < (int)std::ceil(sy1); y++) {
        double wy = std::fmin(sy1, y + 1.0) - std::fmax(sy0, (double)y);
        if (wy <= 0 || y < 0 || y >= box.h) continue;
        for (int x = (int)std::floor(sx0); x < (int)std::ceil(sx1); x++) {
          double wx = std::fmin(sx1, x + 1.0) - std::fmax(sx0, (double)x);
          if (wx <= 0 || x < 0 || x >= box.w) continue;
          const uint8_t* p = box.at(x, y);
          double a = p[3] / 255.0 * wx * wy;
          for (int c = 0; c < 3; c++) acc[c] += p[c] * a;
          acc[3] += a;
        }
      }
      uint8_t* q = icon.at(ox, oy);
      double area = step * step;
      double alpha = acc[3] / area;
      if (alpha <= 0) continue;
      for (int c = 0; c < 3; c++) q[c] = (uint8_t)std::lround(std::fmin(255.0, acc[c] / acc[3]));
      q[3] = (uint8_t)std::lround(std::fmin(255.0, alpha * 255.0));
    }
  return icon;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool write_source(const char* path, const Image& img) {
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) {
    std::fprintf(stderr, "mibo-icon: %s: %s\n", path, std::strerror(errno));
    return false;
  }
  std::fprintf(f, "// Made by mibo-icon from the game's start screen; not to be edited.\n"
                  "#include <cstdint>\n\n"
                  "extern const int mibo_icon_size = %d;\n"
                  "extern const uint32_t mibo_icon_argb[] = {\n",
               img.w);
  for (int i = 0; i < img.w * img.h; i++) {
    const uint8_t* p = &img.rgba[(size_t)i * 4];
    uint32_t argb = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    std::fprintf(f, "0x%08x,%s", (unsigned)argb, i % 8 == 7 ? "\n" : " ");
  }
  std::fprintf(f, "};\n");
  bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "mibo-icon: %s: cannot write\n", path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool maskable = argc > 1 && std::strcmp(argv[1], "--maskable") == 0;
  if (maskable) {
    argv++;
    argc--;
  }
  if (argc < 8 || (argc - 6) % 2 != 0) {
    std::fprintf(stderr,
                 "usage: mibo-icon [--maskable] SHOT.png LEFT TOP RIGHT BOTTOM SIZE OUT.png [SIZE OUT.png]...\n");
    return 2;
  }
  Image shot;
  if (!read_png(argv[1], &shot)) return 1;
  int left, top, right, bottom;
  if (!number(argv[2], 0, shot.w - 1, &left) || !number(argv[3], 0, shot.h - 1, &top) ||
      !number(argv[4], left, shot.w - 1, &right) || !number(argv[5], top, shot.h - 1, &bottom)) {
    std::fprintf(stderr, "mibo-icon: the box must lie within the %d x %d shot\n", shot.w, shot.h);
    return 2;
  }
  uint8_t bg[4];
  std::memcpy(bg, shot.at(left, top), 4);
  Image box = cut_out(shot, left, top, right, bottom);
  double x0, y0, side;
  if (!figure_square(box, &x0, &y0, &side)) {
    std::fprintf(stderr, "mibo-icon: the box %d..%d x %d..%d holds only background\n", left, right,
                 top, bottom);
    return 1;
  }
  if (maskable) {
    // The figure's square, whose corners reach out to the square's
    // diagonal, within the circle of 4/5 of the icon's side.
    double wider = side * std::sqrt(2.0) / 0.8;
    x0 -= (wider - side) / 2;
    y0 -= (wider - side) / 2;
    side = wider;
  }
  for (int i = 6; i + 1 < argc; i += 2) {
    int size;
    if (!number(argv[i], 1, 4096, &size)) {
      std::fprintf(stderr, "mibo-icon: bad size '%s'\n", argv[i]);
      return 2;
    }
    Image icon = scaled(box, x0, y0, side, size);
    if (maskable) on_background(icon, bg);
    bool ok = ends_with(argv[i + 1], ".cpp") ? write_source(argv[i + 1], icon)
                                             : write_png(argv[i + 1], icon);
    if (!ok) return 1;
  }
  return 0;
}
