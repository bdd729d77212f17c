// SPDX-License-Identifier: MIT
// The graphics layer: every drawing operation the game uses, on one 8-bit
// framebuffer of palette numbers. The screen is the only state; styles are a
// handful of globals the operations read.
#include "platform/graphics.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend.h"

namespace {

uint8_t fb[SCREEN_H][SCREEN_W];
bool dirty = false;

int draw_color = 15;
int fill_color = 15;
int text_dir = 0;     // 0 horizontal, 1 vertical (reading upward)
int text_size = 1;    // glyph cell is 8 * text_size pixels square
int just_h = 0;       // 0 left, 1 centre, 2 right
int just_v = 2;       // 0 bottom, 1 centre, 2 top
int last_result = 0;

// Result codes of start-up. The game only tells success (0) from failure.
enum {
  kOk = 0,
  kNoBackend = -2,
  kScreenRefused = -3,
  kBadDriver = -4,
};
char refused_msg[256];
char unknown_msg[64];

inline bool on_screen(long long x, long long y) {
  return x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H;
}

inline void plot(long long x, long long y, uint8_t c) {
  if (on_screen(x, y)) fb[y][x] = c;
}

// One row segment, both ends inclusive, in either order; clipped.
inline void hspan(long long x1, long long x2, long long y, uint8_t c) {
  if (y < 0 || y >= SCREEN_H) return;
  if (x1 > x2) {
    long long t = x1;
    x1 = x2;
    x2 = t;
  }
  if (x1 < 0) x1 = 0;
  if (x2 > SCREEN_W - 1) x2 = SCREEN_W - 1;
  if (x1 > x2) return;
  std::memset(&fb[y][x1], c, (size_t)(x2 - x1 + 1));
}

void reset_styles() {
  draw_color = 15;
  fill_color = 15;
  text_dir = 0;
  text_size = 1;
  just_h = 0;
  just_v = 2;
}

// A line with both end points. Along the longer axis every step sets one
// pixel; the other coordinate is the exact one rounded half away from the
// start. Only the steps that fall on the screen are walked, so a line with
// far-off end points costs no more than one across the screen.
void draw_line(long long x1, long long y1, long long x2, long long y2, uint8_t c) {
  long long dx = x2 - x1, dy = y2 - y1;
  if (dy == 0) {
    hspan(x1, x2, y1, c);
    return;
  }
  bool steep = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
  // Walk along the major axis "u", the minor one is "v".
  long long u1 = steep ? y1 : x1, v1 = steep ? x1 : y1;
  long long du = steep ? dy : dx, dv = steep ? dx : dy;
  long long su = du < 0 ? -1 : 1, sv = dv < 0 ? -1 : 1;
  long long adu = du < 0 ? -du : du, adv = dv < 0 ? -dv : dv;
  long long ulimit = steep ? SCREEN_H - 1 : SCREEN_W - 1;
  // Steps i = 0..adu with u = u1 + su * i on the screen.
  long long ilo, ihi;
  if (su > 0) {
    ilo = -u1;
    ihi = ulimit - u1;
  } else {
    ilo = u1 - ulimit;
    ihi = u1;
  }
  if (ilo < 0) ilo = 0;
  if (ihi > adu) ihi = adu;
  if (ilo > ihi) return;
  // v offset at step i: floor((2 i adv + adu) / (2 adu)), kept as a
  // quotient and a remainder from the first visible step on.
  long long den = 2 * adu;
  __int128 num = (__int128)2 * ilo * adv + adu;
  long long q = (long long)(num / den);
  long long rem = (long long)(num % den);
  long long step = 2 * adv;
  for (long long i = ilo; i <= ihi; i++) {
    long long u = u1 + su * i, v = v1 + sv * q;
    if (steep)
      plot(v, u, c);
    else
      plot(u, v, c);
    rem += step;
    if (rem >= den) {
      rem -= den;
      q++;
    }
  }
}

// Integer square root of a 64-bit number: the largest s with s * s <= n.
unsigned long long isqrt(unsigned long long n) {
  unsigned long long s = (unsigned long long)std::sqrt((long double)n);
  while (s > 0 && (unsigned __int128)s * s > n) s--;
  while ((unsigned __int128)(s + 1) * (s + 1) <= n) s++;
  return s;
}

// The midpoint circle: in the octant from the top going right, the row at
// column dx is the largest dy whose midpoint (dx, dy - 1/2) lies strictly
// inside the circle. Only the columns and rows that can meet the screen
// are evaluated.
void draw_circle(long long cx, long long cy, long long r, uint8_t c) {
  if (r < 0) return;
  if (r == 0) {
    plot(cx, cy, c);
    return;
  }
  // Quick rejection: the circle's box misses the screen.
  if (cx + r < 0 || cx - r >= SCREEN_W || cy + r < 0 || cy - r >= SCREEN_H) return;
  unsigned long long rr4 = 4ull * (unsigned long long)r * (unsigned long long)r;
  // Octant offsets dx whose eight mirror images might be visible: the
  // image's column is cx +- dx or its row is cy +- dx.
  long long ranges[4][2] = {
      {-cx, SCREEN_W - 1 - cx}, {cx - (SCREEN_W - 1), cx},
      {-cy, SCREEN_H - 1 - cy}, {cy - (SCREEN_H - 1), cy},
  };
  // An image (cx +- dx, cy +- dy) is visible only if its column is, and an
  // image (cx +- dy, cy +- dx) only if its row is: walking dx over these
  // four ranges meets every visible pixel.
  auto octant_dy = [&](long long dx) -> long long {
    unsigned long long m = rr4 - 4ull * (unsigned long long)dx * (unsigned long long)dx;
    if (m == 0) return 0;
    unsigned long long s = isqrt(m - 1);  // largest s with s * s < m
    if (s % 2 == 0) s--;                   // largest odd 2dy - 1 below
    return (long long)((s + 1) / 2);
  };
  auto paint8 = [&](long long dx, long long dy) {
    plot(cx + dx, cy - dy, c);
    plot(cx - dx, cy - dy, c);
    plot(cx + dx, cy + dy, c);
    plot(cx - dx, cy + dy, c);
    plot(cx + dy, cy - dx, c);
    plot(cx - dy, cy - dx, c);
    plot(cx + dy, cy + dx, c);
    plot(cx - dy, cy + dx, c);
  };
  for (auto& rg : ranges) {
    long long lo = rg[0] < 0 ? 0 : rg[0];
    long long hi = rg[1] > r ? r : rg[1];
    for (long long dx = lo; dx <= hi; dx++) {
      long long dy = octant_dy(dx);
      if (dx > dy) break;  // past the octant's end (dy only shrinks)
      paint8(dx, dy);
    }
  }
}

// The half width of each row of a filled ellipse: the pixels (dx, dy) with
// (dx / (rx + 1/2))^2 + (dy / (ry + 1/2))^2 <= 1. That reaches exactly rx
// across and ry down, and keeps small ellipses round.
struct EllipseRows {
  long long rx, ry;
  bool exact;  // small enough for exact integer arithmetic
  long long a, b;  // (2ry + 1)^2, (2rx + 1)^2 when exact

  EllipseRows(long long rx_, long long ry_) : rx(rx_), ry(ry_) {
    exact = rx <= 20000 && ry <= 20000;
    a = exact ? (2 * ry + 1) * (2 * ry + 1) : 0;
    b = exact ? (2 * rx + 1) * (2 * rx + 1) : 0;
  }
  bool inside(long long dx, long long dy) const {
    return 4 * dx * dx * a + 4 * dy * dy * b <= a * b;
  }
  // -1 for rows outside the ellipse.
  long long half(long long dy) const {
    if (dy < 0) dy = -dy;
    if (dy > ry) return -1;
    if (exact) {
      long double t = (long double)b * (long double)(a - 4 * dy * dy) / (4.0L * a);
      long long w = (long long)std::sqrt(t);
      if (w > rx) w = rx;
      while (w > 0 && !inside(w, dy)) w--;
      while (w < rx && inside(w + 1, dy)) w++;
      return w;
    }
    long double fy = (2.0L * dy) / (2.0L * ry + 1);
    long double t = 1 - fy * fy;
    if (t < 0) t = 0;
    long long w = (long long)((rx + 0.5L) * std::sqrt(t));
    return w > rx ? rx : w;
  }
};

void draw_fillellipse(long long cx, long long cy, long long rx, long long ry, uint8_t fill,
                      uint8_t edge) {
  if (rx < 0 || ry < 0) return;
  EllipseRows e(rx, ry);
  long long dylo = -ry, dyhi = ry;
  if (cy + dylo < 0) dylo = -cy;
  if (cy + dyhi > SCREEN_H - 1) dyhi = SCREEN_H - 1 - cy;
  if (dylo > dyhi) return;
  long long above = e.half(dylo - 1), here = e.half(dylo);
  for (long long dy = dylo; dy <= dyhi; dy++) {
    long long below = e.half(dy + 1);
    long long y = cy + dy;
    // The outline is every pixel of the row that has no neighbour of the
    // ellipse above or below, plus the two ends; the rest is interior.
    long long inner = above < below ? above : below;
    if (inner > here - 1) inner = here - 1;
    if (inner >= 0) {
      hspan(cx - inner, cx + inner, y, fill);
      hspan(cx - here, cx - inner - 1, y, edge);
      hspan(cx + inner + 1, cx + here, y, edge);
    } else {
      hspan(cx - here, cx + here, y, edge);
    }
    above = here;
    here = below;
  }
}

// The interior of a polygon, even-odd rule, pixel centres on or inside the
// crossings of each row. The border is drawn afterwards by the caller.
void fill_polygon(int n, const int* p, uint8_t c) {
  // Crossings of one row; grows only for a polygon with more corners than
  // any before it.
  static std::vector<double> crossings(16);
  if ((int)crossings.size() < n) crossings.resize((size_t)n);
  double* xs = crossings.data();
  long long ymin = p[1], ymax = p[1];
  for (int i = 1; i < n; i++) {
    if (p[2 * i + 1] < ymin) ymin = p[2 * i + 1];
    if (p[2 * i + 1] > ymax) ymax = p[2 * i + 1];
  }
  if (ymin < 0) ymin = 0;
  if (ymax > SCREEN_H - 1) ymax = SCREEN_H - 1;
  for (long long y = ymin; y <= ymax; y++) {
    int k = 0;
    for (int i = 0; i < n; i++) {
      int j = (i + 1) % n;
      long long xa = p[2 * i], ya = p[2 * i + 1], xb = p[2 * j], yb = p[2 * j + 1];
      if (ya == yb) continue;
      if (ya > yb) {
        long long t = xa;
        xa = xb;
        xb = t;
        t = ya;
        ya = yb;
        yb = t;
      }
      if (y < ya || y >= yb) continue;
      xs[k++] = (double)xa + (double)(y - ya) * (double)(xb - xa) / (double)(yb - ya);
    }
    // insertion sort: a handful of crossings per row
    for (int i = 1; i < k; i++) {
      double v = xs[i];
      int j = i - 1;
      while (j >= 0 && xs[j] > v) {
        xs[j + 1] = xs[j];
        j--;
      }
      xs[j + 1] = v;
    }
    for (int i = 0; i + 1 < k; i += 2) {
      double l = std::ceil(xs[i]), r = std::floor(xs[i + 1]);
      if (l > r) continue;
      if (l < 0) l = 0;
      if (r > SCREEN_W - 1) r = SCREEN_W - 1;
      if (l > r) continue;
      hspan((long long)l, (long long)r, y, c);
    }
  }
}

// One glyph in a cell of s pixels, set pixels only. Vertical text turns the
// glyph a quarter anticlockwise: its top row becomes the cell's left column.
void draw_glyph(long long left, long long top, unsigned char ch, int s, bool vertical,
                uint8_t c) {
  const uint8_t* g = gfx_font8x8[ch];
  for (int gy = 0; gy < 8; gy++) {
    uint8_t bits = g[gy];
    if (!bits) continue;
    for (int gx = 0; gx < 8; gx++) {
      if (!(bits & (0x80 >> gx))) continue;
      long long cx = vertical ? gy : gx;
      long long cy = vertical ? 7 - gx : gy;
      for (int yy = 0; yy < s; yy++)
        hspan(left + cx * s, left + cx * s + s - 1, top + cy * s + yy, c);
    }
  }
}

}  // namespace

const uint32_t gfx_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ---- start-up and shut-down ----

void egavga_driver(void) {}

int registerbgidriver(void (*driver)(void)) {
  if (!driver) {
    last_result = kBadDriver;
    return kBadDriver;
  }
  return 0;
}

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver) {
  (void)pathtodriver;  // the driver is built in; nothing is loaded from disk
  Backend* b = platform_backend();
  if (!b) {
    last_result = kNoBackend;
    return;
  }
  const char* err = nullptr;
  if (!b->open_screen(&err)) {
    std::snprintf(refused_msg, sizeof refused_msg, "cannot open the game's window: %s",
                  err && *err ? err : "no reason given");
    last_result = kScreenRefused;
    return;
  }
  gfx_reset();
  if (graphdriver) *graphdriver = 9;  // VGA
  if (graphmode) *graphmode = 2;      // 640 x 480, 16 colors
  last_result = kOk;
}

int graphresult(void) {
  int r = last_result;
  last_result = kOk;
  return r;
}

const char* grapherrormsg(int errorcode) {
  switch (errorcode) {
    case kOk:
      return "no error";
    case kNoBackend:
      return "cannot open the game's window: no display is available to this program";
    case kScreenRefused:
      return refused_msg[0] ? refused_msg : "cannot open the game's window";
    case kBadDriver:
      return "the built-in graphics driver is missing";
    default:
      std::snprintf(unknown_msg, sizeof unknown_msg, "unknown graphics error %d", errorcode);
      return unknown_msg;
  }
}

void closegraph(void) {
  if (Backend* b = platform_backend()) b->close_screen();
}

// ---- colors and styles ----

void setcolor(int color) { draw_color = color & 15; }
int getcolor(void) { return draw_color; }

// Pattern 0 fills with the background (black); the game only uses the
// solid pattern, and every other pattern is drawn solid.
void setfillstyle(int pattern, int color) { fill_color = pattern == 0 ? 0 : (color & 15); }

void settextstyle(int font, int direction, int charsize) {
  (void)font;  // only the 8 x 8 bitmap font exists
  text_dir = direction == 1 ? 1 : 0;
  text_size = charsize < 1 ? 1 : (charsize > 10 ? 10 : charsize);
}

void settextjustify(int horiz, int vert) {
  just_h = horiz >= 0 && horiz <= 2 ? horiz : 0;
  just_v = vert >= 0 && vert <= 2 ? vert : 2;
}

// ---- drawing ----

void bar(int left, int top, int right, int bottom) {
  dirty = true;
  long long t = top < bottom ? top : bottom, b = top < bottom ? bottom : top;
  if (t < 0) t = 0;
  if (b > SCREEN_H - 1) b = SCREEN_H - 1;
  for (long long y = t; y <= b; y++) hspan(left, right, y, (uint8_t)fill_color);
}

void line(int x1, int y1, int x2, int y2) {
  dirty = true;
  draw_line(x1, y1, x2, y2, (uint8_t)draw_color);
}

void rectangle(int left, int top, int right, int bottom) {
  dirty = true;
  uint8_t c = (uint8_t)draw_color;
  draw_line(left, top, right, top, c);
  draw_line(right, top, right, bottom, c);
  draw_line(right, bottom, left, bottom, c);
  draw_line(left, bottom, left, top, c);
}

void circle(int x, int y, int radius) {
  dirty = true;
  draw_circle(x, y, radius, (uint8_t)draw_color);
}

void fillellipse(int x, int y, int xradius, int yradius) {
  dirty = true;
  draw_fillellipse(x, y, xradius, yradius, (uint8_t)fill_color, (uint8_t)draw_color);
}

void drawpoly(int numpoints, const int* polypoints) {
  if (numpoints <= 0 || !polypoints) return;
  dirty = true;
  uint8_t c = (uint8_t)draw_color;
  if (numpoints == 1) plot(polypoints[0], polypoints[1], c);
  for (int i = 0; i + 1 < numpoints; i++)
    draw_line(polypoints[2 * i], polypoints[2 * i + 1], polypoints[2 * i + 2],
              polypoints[2 * i + 3], c);
}

// The interior first, then the closed border over it, so degenerate and
// self-crossing shapes keep their whole border.
void fillpoly(int numpoints, const int* polypoints) {
  if (numpoints <= 0 || !polypoints) return;
  dirty = true;
  fill_polygon(numpoints, polypoints, (uint8_t)fill_color);
  uint8_t c = (uint8_t)draw_color;
  for (int i = 0; i < numpoints; i++) {
    int j = (i + 1) % numpoints;
    draw_line(polypoints[2 * i], polypoints[2 * i + 1], polypoints[2 * j],
              polypoints[2 * j + 1], c);
  }
}

void outtextxy(int x, int y, const char* textstring) {
  if (!textstring) return;
  dirty = true;
  long long n = (long long)std::strlen(textstring);
  long long s = 8 * text_size;
  long long len = n * s;
  uint8_t c = (uint8_t)draw_color;
  if (text_dir == 0) {
    long long left = x - (just_h == 2 ? len : just_h == 1 ? len / 2 : 0);
    long long top = y - (just_v == 0 ? s : just_v == 1 ? s / 2 : 0);
    for (long long i = 0; i < n; i++)
      draw_glyph(left + i * s, top, (unsigned char)textstring[i], text_size, false, c);
  } else {
    // The string reads upward: the first character sits at the bottom.
    long long left = x - (just_h == 0 ? s : just_h == 1 ? s / 2 : 0);
    long long top = y - (just_v == 0 ? len : just_v == 1 ? len / 2 : 0);
    for (long long i = 0; i < n; i++)
      draw_glyph(left, top + (n - 1 - i) * s, (unsigned char)textstring[i], text_size, true,
                 c);
  }
}

unsigned getpixel(int x, int y) { return on_screen(x, y) ? fb[y][x] : 0; }

void putpixel(int x, int y, int color) {
  dirty = true;
  plot(x, y, (uint8_t)(color & 15));
}

// ---- saving and restoring a rectangle ----
// The saved image is a header of width and height (32 bits each, in the
// machine's byte order) and then the pixels row by row, one byte each.
// Pixels off the screen are saved as black and never restored.

namespace {
const unsigned kHeader = 8;

bool image_dims(int left, int top, int right, int bottom, unsigned long long* w,
                unsigned long long* h) {
  long long l = left < right ? left : right, r = left < right ? right : left;
  long long t = top < bottom ? top : bottom, b = top < bottom ? bottom : top;
  *w = (unsigned long long)(r - l + 1);
  *h = (unsigned long long)(b - t + 1);
  // Beyond what the result of imagesize can count, nothing is saved.
  return *w <= (0xFFFFFFFFull - kHeader) / *h;
}
}  // namespace

unsigned imagesize(int left, int top, int right, int bottom) {
  unsigned long long w, h;
  if (!image_dims(left, top, right, bottom, &w, &h)) return 0;
  return (unsigned)(kHeader + w * h);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  unsigned long long w, h;
  if (!bitmap || !image_dims(left, top, right, bottom, &w, &h)) return;
  long long l = left < right ? left : right, t = top < bottom ? top : bottom;
  uint8_t* out = static_cast<uint8_t*>(bitmap);
  uint32_t hdr[2] = {(uint32_t)w, (uint32_t)h};
  std::memcpy(out, hdr, kHeader);
  out += kHeader;
  for (unsigned long long row = 0; row < h; row++) {
    long long y = t + (long long)row;
    uint8_t* dst = out + row * w;
    if (y < 0 || y >= SCREEN_H) {
      std::memset(dst, 0, (size_t)w);
      continue;
    }
    long long x0 = l, x1 = l + (long long)w - 1;
    long long cl = x0 < 0 ? 0 : x0, cr = x1 > SCREEN_W - 1 ? SCREEN_W - 1 : x1;
    if (cl > cr) {
      std::memset(dst, 0, (size_t)w);
      continue;
    }
    if (cl > x0) std::memset(dst, 0, (size_t)(cl - x0));
    std::memcpy(dst + (cl - x0), &fb[y][cl], (size_t)(cr - cl + 1));
    if (cr < x1) std::memset(dst + (cr - x0) + 1, 0, (size_t)(x1 - cr));
  }
}

// op 0 copies; 1 xor, 2 or, 3 and, 4 the inverted copy.
void putimage(int left, int top, const void* bitmap, int op) {
  if (!bitmap) return;
  dirty = true;
  const uint8_t* in = static_cast<const uint8_t*>(bitmap);
  uint32_t hdr[2];
  std::memcpy(hdr, in, kHeader);
  in += kHeader;
  long long w = hdr[0], h = hdr[1];
  long long ylo = top < 0 ? -(long long)top : 0;
  long long yhi = (long long)SCREEN_H - 1 - top;
  if (yhi > h - 1) yhi = h - 1;
  long long xlo = left < 0 ? -(long long)left : 0;
  long long xhi = (long long)SCREEN_W - 1 - left;
  if (xhi > w - 1) xhi = w - 1;
  if (xlo > xhi) return;
  for (long long row = ylo; row <= yhi; row++) {
    const uint8_t* src = in + row * w;
    uint8_t* dst = fb[top + row];
    long long x0 = left + xlo;
    if (op == 0) {
      std::memcpy(dst + x0, src + xlo, (size_t)(xhi - xlo + 1));
      continue;
    }
    for (long long col = xlo; col <= xhi; col++) {
      uint8_t v = src[col];
      uint8_t& d = dst[left + col];
      switch (op) {
        case 1: d ^= v; break;
        case 2: d |= v; break;
        case 3: d &= v; break;
        case 4: d = (uint8_t)~v; break;
        default: d = v; break;
      }
      d &= 15;
    }
  }
}

// ---- for the backends ----

const uint8_t* gfx_framebuffer(void) { return &fb[0][0]; }

bool gfx_take_dirty(void) {
  bool d = dirty;
  dirty = false;
  return d;
}

void gfx_reset(void) {
  std::memset(fb, 0, sizeof fb);
  reset_styles();
  dirty = true;
}
