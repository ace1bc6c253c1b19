#!/usr/bin/env python3
"""Writes a table of BMP files as writers make them, and ImageMagick's reading of
each, into OUT:

  NAME.bmp      the file
  NAME.rgba     ImageMagick's pixels (rows from the top, red, green, blue, alpha;
                /usr/bin/convert NAME.bmp -depth 8 rgba:NAME.rgba), when it reads
                the file
  NAME.im       "read W H" or "refused", then ImageMagick's messages
  NAME.defined  for RLE files: one byte a pixel (rows from the top), 1 where the
                file's codes set the pixel, 0 where a delta or an end code skips
                it (the format leaves skipped pixels undefined)
  NAME.peer.bmp where ImageMagick 6 refuses a file whose picture is defined
                (an RLE end of picture before the last row's end of line, more
                colours than the bit count indexes, bfSize past the file's end):
                the same picture written as it reads it, whose reading NAME.rgba
                is (NAME.im says so)

Every depth (1, 4, 8, 16, 24, 32), RLE4 and RLE8 with deltas, skips and end
codes, bit fields 16 and 32 (5-6-5, 4-4-4, 5-5-5, swapped and 10-bit masks),
V4 and V5 headers, OS/2 core headers, top-down rows, colour tables shorter than
the bit count's, gaps before the pixels, cut files and headers that cannot be
right.

    make_bmp_suite.py OUT [CONVERT]
"""
import os
import struct
import subprocess
import sys

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS = 0, 1, 2, 3


def colour(x, y):
    """The picture every true-colour file shows: red follows x, green y."""
    return ((x * 37 + 11) & 0xFF, (y * 53 + 7) & 0xFF, ((x + y) * 29 + 101) & 0xFF)


def table(n):
    """n colour entries (red, green, blue), each different."""
    return [((i * 67 + 5) & 0xFF, (i * 151 + 40) & 0xFF, (255 - i * 23) & 0xFF) for i in range(n)]


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def pack_indices(indices, bits):
    out = bytearray()
    per = 8 // bits
    for i in range(0, len(indices), per):
        v = 0
        for j in range(per):
            v <<= bits
            if i + j < len(indices):
                v |= indices[i + j]
        out.append(v)
    return bytes(out)


def file_header(total, off):
    return b"BM" + struct.pack("<IHHI", total, 0, 0, off)


def info_header(w, h, bits, compression=BI_RGB, size_image=0, clr_used=0, size=40, masks=None, cs=None,
                planes=1):
    head = struct.pack("<IiiHHIIiiII", size, w, h, planes, bits, compression, size_image, 2835, 2835, clr_used, 0)
    if size > 40:
        extra = bytearray(size - 40)
        if masks:
            for i, m in enumerate(masks[: (size - 40) // 4]):
                struct.pack_into("<I", extra, 4 * i, m)
        if size >= 108:
            struct.pack_into("<I", extra, 16, cs if cs is not None else 0x73524742)  # 'sRGB'
        if size >= 124:
            struct.pack_into("<I", extra, 68, 4)  # LCS_GM_IMAGES
        head += bytes(extra)
    return head


def core_header(w, h, bits):
    return struct.pack("<IHHHH", 12, w, h, 1, bits)


def rgbquads(entries):
    return b"".join(bytes((b, g, r, 0)) for r, g, b in entries)


def rgbtriples(entries):
    return b"".join(bytes((b, g, r)) for r, g, b in entries)


def assemble(header, masks=b"", colours=b"", image=b"", gap=b"", off=None, total=None, trailer=b""):
    body = header + masks + colours + gap
    if off is None:
        off = 14 + len(body)
    data = body + image + trailer
    if total is None:
        total = 14 + len(data)
    return file_header(total, off) + data


# ---- pictures ------------------------------------------------------------------

def indexed_rows(w, h, bits, n, top_down=False):
    """Rows as stored (bottom-up unless top_down) of indices (x + 2y) % n."""
    rows = []
    for y in range(h):
        rows.append(pad4(pack_indices([(x + 2 * y) % n for x in range(w)], bits)))
    if not top_down:
        rows.reverse()
    return b"".join(rows)


def true_rows(w, h, pixel, top_down=False):
    rows = []
    for y in range(h):
        rows.append(pad4(b"".join(pixel(*colour(x, y)) for x in range(w))))
    if not top_down:
        rows.reverse()
    return b"".join(rows)


def bgr24(r, g, b):
    return bytes((b, g, r))


def bgrx32(r, g, b):
    return bytes((b, g, r, 0))


def rgb555(r, g, b):
    return struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))


def field(v, mask):
    """v (0..255) put into mask's bits, from its top bits."""
    if mask == 0:
        return 0
    shift = (mask & -mask).bit_length() - 1
    width = bin(mask).count("1")
    return ((v >> (8 - width)) if width <= 8 else (v << (width - 8)) | (v >> (16 - width))) << shift


def masked(bytes_per_pixel, masks):
    def pack(r, g, b):
        v = field(r, masks[0]) | field(g, masks[1]) | field(b, masks[2])
        if len(masks) > 3 and masks[3]:
            v |= masks[3]  # opaque
        return v.to_bytes(bytes_per_pixel, "little")
    return pack


# ---- RLE ---------------------------------------------------------------------------

class Rle:
    """An RLE8 or RLE4 stream written code by code, with the pixels it defines.
    Coordinates count rows from the bottom as the file does; defined[y][x]."""

    def __init__(self, w, h, bits):
        self.w, self.h, self.bits = w, h, bits
        self.out = bytearray()
        self.x = self.y = 0
        self.pixels = [[0] * w for _ in range(h)]
        self.defined = [[0] * w for _ in range(h)]

    def _set(self, index):
        if self.y < self.h and self.x < self.w:
            self.pixels[self.y][self.x] = index
            self.defined[self.y][self.x] = 1
        self.x += 1

    def run(self, count, a, b=None):
        """Encoded run: count pixels of a (RLE8), or alternating a, b (RLE4)."""
        if self.bits == 8:
            self.out += bytes((count, a))
            for _ in range(count):
                self._set(a)
        else:
            b = a if b is None else b
            self.out += bytes((count, (a << 4) | b))
            for i in range(count):
                self._set(a if i % 2 == 0 else b)

    def absolute(self, indices):
        n = len(indices)
        assert n >= 3
        self.out += bytes((0, n))
        if self.bits == 8:
            data = bytes(indices)
        else:
            data = pack_indices(indices, 4)
        self.out += data + b"\0" * (len(data) % 2)  # word aligned
        for i in indices:
            self._set(i)

    def eol(self):
        self.out += b"\0\0"
        self.x, self.y = 0, self.y + 1

    def delta(self, dx, dy):
        self.out += bytes((0, 2, dx, dy))
        self.x += dx
        self.y += dy

    def eob(self):
        self.out += b"\0\1"

    def defined_top_down(self):
        return bytes(v for row in reversed(self.defined) for v in row)


def rle_picture(w, h, bits, skips=True, early_end=False, end_of_line_first=False):
    """Encoded and absolute runs on every row; with skips: a delta across a row
    end into the next row, a row ended at once by an end of line, a row ended
    early; early_end: the end of the picture comes inside the last row."""
    r = Rle(w, h, bits)
    n = 1 << bits if bits == 4 else 16
    while r.y < h:
        y = r.y
        last = y == h - 1
        if last and early_end:
            r.run(5, 4, 6)
            if end_of_line_first:
                r.eol()
            r.eob()  # the rest of the row is skipped
            return r
        if skips and y == 1:
            r.run(3, 7, 8)
            r.delta(4, 1)  # the rest of row 1 and the start of row 2
            r.absolute([(x + y) % n for x in range(r.x, w - 2)])
            r.run(2, 9)
            r.eol()
            continue
        if skips and y == 3:
            r.eol()  # nothing of row 3
            continue
        if skips and y == 4:
            r.run(3, 5, 2)
            r.eol()  # the rest of row 4 is skipped
            continue
        r.run(4, (y * 3) % n, (y * 5 + 1) % n)
        r.absolute([(x * 5 + y) % n for x in range(4, w - 2 - y % 2)])  # odd and even lengths
        r.run(w - r.x, 15, 14)
        r.eol()
    r.eob()
    return r


# ---- the table -----------------------------------------------------------------------

W, H = 13, 6   # odd widths: every row is padded


def cases():
    c = {}
    # Indexed, 40-byte header, the whole table.
    for bits in (1, 4, 8):
        n = 1 << bits
        c[f"rgb_{bits}bit"] = assemble(info_header(W, H, bits), colours=rgbquads(table(n)),
                                       image=indexed_rows(W, H, bits, n))
    # Tables shorter than the bit count's (biClrUsed).
    c["rgb_8bit_20colours"] = assemble(info_header(W, H, 8, clr_used=20), colours=rgbquads(table(20)),
                                       image=indexed_rows(W, H, 8, 20))
    c["rgb_4bit_5colours"] = assemble(info_header(W, H, 4, clr_used=5), colours=rgbquads(table(5)),
                                      image=indexed_rows(W, H, 4, 5))
    c["rgb_1bit_1colour"] = assemble(info_header(W, H, 1, clr_used=1), colours=rgbquads(table(1)),
                                     image=indexed_rows(W, H, 1, 1))
    c["rgb_8bit_topdown"] = assemble(info_header(W, -H, 8, clr_used=64), colours=rgbquads(table(64)),
                                     image=indexed_rows(W, H, 8, 64, top_down=True))
    # True colour.
    c["rgb_24bit"] = assemble(info_header(W, H, 24), image=true_rows(W, H, bgr24))
    c["rgb_24bit_topdown"] = assemble(info_header(W, -H, 24), image=true_rows(W, H, bgr24, top_down=True))
    c["rgb_16bit_555"] = assemble(info_header(W, H, 16), image=true_rows(W, H, rgb555))
    c["rgb_32bit"] = assemble(info_header(W, H, 32), image=true_rows(W, H, bgrx32))
    c["rgb_32bit_topdown"] = assemble(info_header(W, -H, 32), image=true_rows(W, H, bgrx32, top_down=True))
    # Bit fields after a 40-byte header.
    fields = {
        "565": (16, (0xF800, 0x07E0, 0x001F)),
        "555": (16, (0x7C00, 0x03E0, 0x001F)),
        "444": (16, (0x0F00, 0x00F0, 0x000F)),
        "32_8888": (32, (0xFF0000, 0x00FF00, 0x0000FF)),
        "32_swapped": (32, (0x0000FF, 0x00FF00, 0xFF0000)),
        "32_101010": (32, (0x3FF00000, 0x000FFC00, 0x000003FF)),
    }
    for name, (bits, m) in fields.items():
        c[f"bitfields_{name}"] = assemble(info_header(W, H, bits, BI_BITFIELDS),
                                          masks=struct.pack("<III", *m),
                                          image=true_rows(W, H, masked(bits // 8, m)))
    c["bitfields_565_topdown"] = assemble(info_header(W, -H, 16, BI_BITFIELDS),
                                          masks=struct.pack("<III", *fields["565"][1]),
                                          image=true_rows(W, H, masked(2, fields["565"][1]), top_down=True))
    # V4 and V5 headers: the masks inside the header.
    argb = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    for size, tag in ((108, "v4"), (124, "v5")):
        c[f"{tag}_24bit"] = assemble(info_header(W, H, 24, size=size), image=true_rows(W, H, bgr24))
        c[f"{tag}_8bit"] = assemble(info_header(W, H, 8, size=size, clr_used=32), colours=rgbquads(table(32)),
                                    image=indexed_rows(W, H, 8, 32))
        c[f"{tag}_565"] = assemble(info_header(W, H, 16, BI_BITFIELDS, size=size, masks=fields["565"][1]),
                                   image=true_rows(W, H, masked(2, fields["565"][1])))
        c[f"{tag}_444"] = assemble(info_header(W, H, 16, BI_BITFIELDS, size=size, masks=fields["444"][1]),
                                   image=true_rows(W, H, masked(2, fields["444"][1])))
        c[f"{tag}_argb8888"] = assemble(info_header(W, H, 32, BI_BITFIELDS, size=size, masks=argb),
                                        image=true_rows(W, H, masked(4, argb)))
        c[f"{tag}_24bit_topdown"] = assemble(info_header(W, -H, 24, size=size),
                                             image=true_rows(W, H, bgr24, top_down=True))
    # The 52- and 56-byte headers (the 40-byte header with the colour masks, and
    # the alpha mask, inside it).
    c["h52_565"] = assemble(info_header(W, H, 16, BI_BITFIELDS, size=52, masks=fields["565"][1]),
                            image=true_rows(W, H, masked(2, fields["565"][1])))
    c["h56_argb8888"] = assemble(info_header(W, H, 32, BI_BITFIELDS, size=56, masks=argb),
                                 image=true_rows(W, H, masked(4, argb)))
    # A V5 header naming the colour profile embedded after the pixels.
    image = true_rows(W, H, bgr24)
    head = bytearray(info_header(W, H, 24, size=124, cs=0x4D424544))  # 'MBED'
    profile = b"\0" * 128
    struct.pack_into("<II", head, 112, 124 + len(image), len(profile))  # bV5ProfileData, bV5ProfileSize
    c["v5_profile"] = assemble(bytes(head), image=image, trailer=profile)
    # OS/2 core headers.
    for bits in (1, 4, 8):
        n = 1 << bits
        c[f"core_{bits}bit"] = assemble(core_header(W, H, bits), colours=rgbtriples(table(n)),
                                        image=indexed_rows(W, H, bits, n))
    c["core_24bit"] = assemble(core_header(W, H, 24), image=true_rows(W, H, bgr24))
    # RLE, with deltas, skipped rows and pixels and an early end of the picture;
    # and without.
    def rle_file(r, gap=b"", size=40, size_image=None):
        bits = r.bits
        image = bytes(r.out)
        return (assemble(info_header(W, H, bits, BI_RLE8 if bits == 8 else BI_RLE4,
                                     size_image=len(image) if size_image is None else size_image,
                                     clr_used=16, size=size),
                         colours=rgbquads(table(16)), gap=gap, image=image), r.defined_top_down())
    for bits in (8, 4):
        c[f"rle{bits}"] = rle_file(rle_picture(W, H, bits))
        c[f"rle{bits}_whole"] = rle_file(rle_picture(W, H, bits, skips=False))
        # ImageMagick 6 refuses a picture whose end comes before the last row's
        # end of line; its reading of the same codes with an end of line before
        # the end is the reference.
        c[f"rle{bits}_early_end"] = rle_file(rle_picture(W, H, bits, early_end=True)) + (
            rle_file(rle_picture(W, H, bits, early_end=True, end_of_line_first=True))[0],)
    c["rle8_gap"] = rle_file(rle_picture(W, H, 8), gap=b"\xAA" * 36)
    c["rle8_v5"] = rle_file(rle_picture(W, H, 8), size=124)
    c["rle4_v4"] = rle_file(rle_picture(W, H, 4), size=108)
    # Gaps between the colour table (or the header) and the pixels, which
    # bfOffBits steps over; the gap's bytes are not pixels.
    c["gap_24bit"] = assemble(info_header(W, H, 24), gap=b"\x55" * 100, image=true_rows(W, H, bgr24))
    c["gap_8bit"] = assemble(info_header(W, H, 8, clr_used=20), colours=rgbquads(table(20)), gap=b"\x11" * 6,
                             image=indexed_rows(W, H, 8, 20))
    c["gap_v5_24bit"] = assemble(info_header(W, H, 24, size=124), gap=b"\x99" * 4, image=true_rows(W, H, bgr24))
    c["gap_bitfields_565"] = assemble(info_header(W, H, 16, BI_BITFIELDS), masks=struct.pack("<III", *fields["565"][1]),
                                      gap=b"\x77" * 2, image=true_rows(W, H, masked(2, fields["565"][1])))
    c["gap_core_8bit"] = assemble(core_header(W, H, 8), colours=rgbtriples(table(256)), gap=b"\x33" * 10,
                                  image=indexed_rows(W, H, 8, 256))
    # Bytes after the pixels (some writers end their files with two zeros),
    # counted in bfSize.
    c["trailing_24bit"] = assemble(info_header(W, H, 24), image=true_rows(W, H, bgr24), trailer=b"\0\0")
    # More entries than 8 bits index, all of them in the file before the pixels:
    # the pixels are where bfOffBits says.
    # ImageMagick refuses such files: its reading of the same picture with the
    # table the bit count indexes is the reference.
    c["rgb_8bit_300colours"] = (assemble(info_header(W, H, 8, clr_used=300), colours=rgbquads(table(300)),
                                         image=indexed_rows(W, H, 8, 256)), None,
                                assemble(info_header(W, H, 8, clr_used=256), colours=rgbquads(table(256)),
                                         image=indexed_rows(W, H, 8, 256)))
    c["bad_colours_17_4bit"] = (assemble(info_header(W, H, 4, clr_used=17), colours=rgbquads(table(17)),
                                         image=indexed_rows(W, H, 4, 16)), None,
                                assemble(info_header(W, H, 4, clr_used=16), colours=rgbquads(table(16)),
                                         image=indexed_rows(W, H, 4, 16)))
    # Cut files.
    whole = c["rgb_24bit"]
    c["cut_pixels"] = whole[:len(whole) - 10]
    c["cut_table"] = c["rgb_8bit"][:14 + 40 + 300]
    c["cut_header"] = whole[:14 + 30]
    c["cut_rle8"] = c["rle8"][0][:len(c["rle8"][0]) - 8]
    c["cut_after_header"] = whole[:14 + 40]
    # Headers that cannot be right.
    c["bad_bitcount_3"] = assemble(info_header(W, H, 3), colours=rgbquads(table(8)), image=indexed_rows(W, H, 8, 8))
    c["bad_bitcount_2"] = assemble(info_header(W, H, 2), colours=rgbquads(table(4)), image=indexed_rows(W, H, 2, 4))
    c["bad_offbits_past_file"] = assemble(info_header(W, H, 24), image=true_rows(W, H, bgr24), off=5000)
    c["bad_offbits_in_table"] = assemble(info_header(W, H, 8), colours=rgbquads(table(256)),
                                         image=indexed_rows(W, H, 8, 256), off=14 + 40 + 512)
    c["bad_offbits_in_header"] = assemble(info_header(W, H, 24), image=true_rows(W, H, bgr24), off=30)
    c["bad_sizeimage_rle8"] = rle_file(rle_picture(W, H, 8), size_image=4000)[0]
    # bfSize past the file's end, the pixels whole: ImageMagick refuses it, and
    # reads the file with bfSize right.
    rle = rle_picture(W, H, 8, skips=False)
    c["bad_rle8_topdown"] = assemble(info_header(W, -H, 8, BI_RLE8, size_image=len(rle.out), clr_used=16),
                                     colours=rgbquads(table(16)), image=bytes(rle.out))
    c["bad_filesize"] = (assemble(info_header(W, H, 24), image=true_rows(W, H, bgr24), total=9000), None,
                         c["rgb_24bit"])
    c["bad_width_0"] = assemble(info_header(0, H, 24), image=true_rows(W, H, bgr24))
    c["bad_compression_9"] = assemble(info_header(W, H, 24, 9), image=true_rows(W, H, bgr24))
    c["bad_headersize_64"] = assemble(info_header(W, H, 24, size=64), image=true_rows(W, H, bgr24))
    return c


def main():
    out = sys.argv[1]
    convert = sys.argv[2] if len(sys.argv) > 2 else "/usr/bin/convert"
    os.makedirs(out, exist_ok=True)
    for name, data in cases().items():
        defined = peer = None
        if isinstance(data, tuple):
            data, defined, *twin = data
            peer = twin[0] if twin else None
        path = os.path.join(out, name + ".bmp")
        with open(path, "wb") as f:
            f.write(data)
        if defined is not None:
            with open(os.path.join(out, name + ".defined"), "wb") as f:
                f.write(defined)
        elif os.path.exists(os.path.join(out, name + ".defined")):
            os.remove(os.path.join(out, name + ".defined"))
        rgba = os.path.join(out, name + ".rgba")
        if os.path.exists(rgba):
            os.remove(rgba)
        read_path = path
        if peer is not None:
            read_path = os.path.join(out, name + ".peer.bmp")
            with open(read_path, "wb") as f:
                f.write(peer)
        read = subprocess.run([convert, read_path, "-depth", "8", "rgba:" + rgba], capture_output=True, text=True)
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", read_path + "[0]"], capture_output=True, text=True)
        messages = (read.stderr + size.stderr).strip()
        if read.returncode == 0 and os.path.exists(rgba) and size.returncode == 0:
            verdict = "read " + size.stdout.strip()
            if peer is not None:
                verdict += " (of its twin " + name + ".peer.bmp)"
        else:
            verdict = "refused"
            if os.path.exists(rgba):
                os.remove(rgba)
        with open(os.path.join(out, name + ".im"), "w") as f:
            f.write(verdict + "\n" + messages + "\n")
    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("")


if __name__ == "__main__":
    main()
