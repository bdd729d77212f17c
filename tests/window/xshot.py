# SPDX-License-Identifier: MIT
"""The game's window on a virtual X display, for the tests: where its
640 x 480 picture lies, the picture read back from the X server, the pointer
moved to a game pixel, and waits for a picture to show what another one
shows (the headless machine's, for the same moment).

Pictures are read with xwd (x11-apps) and parsed here; PNGs go through
ImageMagick's convert.
"""
import struct
import subprocess
import time


def run(*args, data=None):
    return subprocess.run(args, input=data, check=True, capture_output=True).stdout


class Picture:
    """A 640 x 480 picture, 3 bytes (r, g, b) a pixel."""

    W, H = 640, 480

    def __init__(self, rgb):
        self.rgb = rgb

    @classmethod
    def load(cls, path):
        rgb = run("convert", path, "-depth", "8", "rgb:-")
        if len(rgb) != cls.W * cls.H * 3:
            raise ValueError("%s is not a 640 x 480 picture" % path)
        return cls(rgb)

    def save(self, path):
        run("convert", "-size", "%dx%d" % (self.W, self.H), "-depth", "8", "rgb:-", "png:" + path,
            data=self.rgb)

    def pixel(self, x, y):
        o = (y * self.W + x) * 3
        return self.rgb[o:o + 3].hex()

    def region(self, l, t, r, b, hide=None):
        """The bytes of the box (l, t)-(r, b); HIDE, a box (l, t, r, b)
        blanked in it first (where the pointer is drawn)."""
        w = self.W * 3
        rows = []
        for y in range(t, b + 1):
            row = bytearray(self.rgb[y * w + l * 3:y * w + (r + 1) * 3])
            if hide and hide[1] <= y <= hide[3]:
                a, z = max(hide[0], l), min(hide[2], r)
                if a <= z:
                    row[(a - l) * 3:(z - l + 1) * 3] = bytes(3 * (z - a + 1))
            rows.append(bytes(row))
        return b"".join(rows)


def grab_root():
    """The whole screen: (width, height, pixel reader)."""
    data = run("xwd", "-root", "-silent")
    (header_size, _version, _format, depth, width, height, _xoff, byte_order, _unit, _bit_order,
     _pad, bpp, bpl, _visual, red, green, blue, _bits, _entries, ncolors) = struct.unpack(
        ">20I", data[:80])
    if bpp not in (24, 32) or depth != 24 or (red, green, blue) != (0xFF0000, 0xFF00, 0xFF):
        raise ValueError("xwd: a %d-bit screen of depth %d (masks %x %x %x), not 24-bit true colour" % (bpp, depth, red, green, blue))
    pixels = data[header_size + 12 * ncolors:]
    # Where red, green and blue lie in a pixel's bytes.
    n = bpp // 8
    offsets = (2, 1, 0) if byte_order == 0 else (n - 3, n - 2, n - 1)
    return width, height, bpl, n, offsets, pixels


class Window:
    def __init__(self, wid):
        self.wid = wid
        self.measure()

    def measure(self):
        info = run("xwininfo", "-id", self.wid).decode()

        def field(name):
            line = next(l for l in info.splitlines() if l.strip().startswith(name))
            return int(line.split(":")[1].split()[0])

        self.x, self.y = field("Absolute upper-left X"), field("Absolute upper-left Y")
        self.w, self.h = field("Width"), field("Height")
        self.scale = min(self.w // 640, self.h // 480)
        if self.scale < 1:
            raise ValueError("the window (%dx%d) is smaller than the picture" % (self.w, self.h))
        self.ox = (self.w - 640 * self.scale) // 2
        self.oy = (self.h - 480 * self.scale) // 2

    def point(self, gx, gy):
        """Game pixel (gx, gy) as a point of the window (its middle)."""
        s = self.scale
        return self.ox + gx * s + s // 2, self.oy + gy * s + s // 2

    def move(self, gx, gy):
        x, y = self.point(gx, gy)
        run("xdotool", "mousemove", "--window", self.wid, str(x), str(y))

    def picture(self):
        """The game's picture as the window shows it, one sample a game pixel."""
        width, height, bpl, n, offsets, px = grab_root()
        s = self.scale
        left, top = self.x + self.ox + s // 2, self.y + self.oy + s // 2
        if left + 639 * s >= width or top + 479 * s >= height:
            raise ValueError("the picture reaches off the screen")
        out = bytearray(640 * 480 * 3)
        for c, off in enumerate(offsets):
            out[c::3] = b"".join(
                px[(top + gy * s) * bpl + left * n + off:(top + gy * s) * bpl + (left + 639 * s) * n + off + 1:n * s]
                for gy in range(480))
        return Picture(bytes(out))

    def wait_for_regions(self, want, regions, deadline, pointer=None):
        """Reads the window's picture until every region shows what WANT
        shows there, or until DEADLINE (time.time()): (last picture, the
        moment it matched or None). POINTER (x, y): where the game's arrow
        may be drawn, left out of the comparison (WANT, a headless shot,
        has none)."""
        hide = None if pointer is None else (pointer[0], pointer[1], pointer[0] + 10, pointer[1] + 16)
        wanted = [want.region(*r, hide=hide) for r in regions]
        while True:
            got = self.picture()
            at = time.time()
            if all(got.region(*r, hide=hide) == w for r, w in zip(regions, wanted)):
                return got, at
            if at >= deadline:
                return got, None
            time.sleep(0.02)


def main(argv):
    """xshot.py wait WINDOW PICTURE SECONDS [--pointer X,Y] [L,T,R,B ...]
    xshot.py pixel WINDOW SECONDS X Y RRGGBB
    xshot.py shot WINDOW OUT.png          the game's picture as the window shows it"""
    import sys
    if len(argv) >= 5 and argv[1] == "wait":
        win = Window(argv[2])
        rest, pointer = argv[5:], None
        if rest[:1] == ["--pointer"]:
            pointer, rest = tuple(map(int, rest[1].split(","))), rest[2:]
        regions = [tuple(map(int, r.split(","))) for r in rest] or [(286, 82, 588, 384),
                                                                     (208, 112, 260, 124)]
        got, at = win.wait_for_regions(Picture.load(argv[3]), regions, time.time() + float(argv[4]),
                                       pointer)
        if at is None:
            out = argv[3].rsplit(".", 1)[0] + ".window.png"
            got.save(out)
            print("the window never showed what %s shows (its last picture: %s)" % (argv[3], out),
                  file=sys.stderr)
            return 1
        return 0
    if len(argv) == 7 and argv[1] == "pixel":
        win = Window(argv[2])
        deadline = time.time() + float(argv[3])
        x, y, want = int(argv[4]), int(argv[5]), argv[6].lower()
        while True:
            got = win.picture().pixel(x, y)
            if got == want:
                return 0
            if time.time() >= deadline:
                print("game pixel (%d, %d) is %s, not %s" % (x, y, got, want), file=sys.stderr)
                return 1
            time.sleep(0.02)
    if len(argv) == 4 and argv[1] == "shot":
        Window(argv[2]).picture().save(argv[3])
        return 0
    sys.exit(main.__doc__)


if __name__ == "__main__":
    import sys
    sys.exit(main(sys.argv))
