#!/usr/bin/env python3
"""Writes the bundled sample BMPs of the demo: one picture (a colour wheel of
bands over a gradient, 48 x 32) at several depths. Run from this folder; the
files are committed, so this only documents how they were made."""
import struct

W, H = 48, 32


def rgb(x, y):
    return ((x * 255) // (W - 1), (y * 255) // (H - 1), ((x + y) * 4) & 0xFF)


def file_bytes(header, table, image):
    off = 14 + len(header) + len(table)
    return b"BM" + struct.pack("<IHHI", off + len(image), 0, 0, off) + header + table + image


def info_header(bits, compression, size_image, clr_used=0, height=H):
    return struct.pack("<IiiHHIIiiII", 40, W, height, 1, bits, compression, size_image, 2835, 2835,
                       clr_used, 0)


def rows_bottom_up():
    return range(H - 1, -1, -1)


def pad(row):
    return row + b"\0" * (-len(row) % 4)


def grey_level(x, y, levels):
    r, g, b = rgb(x, y)
    return ((r * 30 + g * 59 + b * 11) // 100) * levels // 256


def palettised(bits):
    levels = 1 << bits
    table = b"".join(bytes((v, v, v, 0)) for v in (i * 255 // (levels - 1) for i in range(levels)))
    indices = [[grey_level(x, y, levels) for x in range(W)] for y in range(H)]
    return table, indices


def pack_row(row, bits):
    out, acc, n = bytearray(), 0, 0
    for v in row:
        acc = (acc << bits) | v
        n += bits
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def rle8(indices):
    out = bytearray()
    for y in rows_bottom_up():
        row, x = indices[y], 0
        while x < W:
            run = 1
            while x + run < W and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 3 or W - x < 3:
                out += bytes((run, row[x]))
                x += run
            else:
                # absolute run until the next repeat of three
                end = x
                while end < W and end - x < 255 and not (end + 2 < W and row[end] == row[end + 1] == row[end + 2]):
                    end += 1
                n = end - x
                if n < 3:
                    for v in row[x:end]:
                        out += bytes((1, v))
                else:
                    out += bytes((0, n)) + bytes(row[x:end]) + (b"\0" if n % 2 else b"")
                x = end
        out += b"\0\0"  # end of line
    out[-2:] = b"\0\1"  # end of bitmap replaces the last end of line
    return bytes(out)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


for bits, name in ((1, "mono_1bit.bmp"), (4, "grey_4bit.bmp"), (8, "grey_8bit.bmp")):
    table, indices = palettised(bits)
    image = b"".join(pad(pack_row(indices[y], bits)) for y in rows_bottom_up())
    write(name, file_bytes(info_header(bits, 0, len(image)), table, image))

image = b"".join(pad(b"".join(bytes(reversed(rgb(x, y))) for x in range(W))) for y in rows_bottom_up())
write("colour_24bit.bmp", file_bytes(info_header(24, 0, len(image)), b"", image))

# Eight bands of grey: rows of runs, as run-length coding is meant for.
table, _ = palettised(8)
indices = [[grey_level(x, y, 8) * 36 for x in range(W)] for y in range(H)]
image = rle8(indices)
write("grey_rle8.bmp", file_bytes(info_header(8, 1, len(image)), table, image))
