#!/usr/bin/python3
"""Inputs of the extract benchmarks, written into OUT (once; kept if present):
  jpeg/NNNN.jpg   1000 greyscale 4000x3000 baseline JPEGs, each with an Exif APP1
                  (IFD0, an Exif IFD and a 12 KB maker note) and an XMP APP1 of some
                  5 KB, distinct per file. The scan codes every block as DC 0 and EOB.
  mht/N/page.mht  for N of 250, 500, 1000, 2000 and 4000: an MHT archive (CR LF, a
                  boundary without '=') holding an HTML part and N base64 image
                  parts of 37,500 bytes each (100 MB for 2000)
  payload.b64     the bodies of the 2000-part archive, one after the other, with LF
                  line ends
"""
import base64
import os
import random
import struct
import sys

out = sys.argv[1]
rng = random.Random(2026)


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def exif(i):
    # Little-endian TIFF: IFD0 (Make, Model, DateTime, ExifIFD pointer), then the
    # Exif IFD (ExposureTime, MakerNote), then the values.
    entries0, entries1 = [], []
    values = b""
    base = 8
    ifd0_size = 2 + 4 * 12 + 4
    ifd1_size = 2 + 2 * 12 + 4
    data_at = base + ifd0_size + ifd1_size

    def add(text):
        nonlocal values
        offset = data_at + len(values)
        values += text
        if len(values) % 2:
            values += b"\0"
        return offset

    make, model = b"Farandole Bench\0", b"Model %04d\0" % i
    date = b"2026:12:22 18:%02d:%02d\0" % (i // 60 % 60, i % 60)
    maker = bytes(rng.randrange(256) for _ in range(12000))
    entries0.append(struct.pack("<HHII", 0x010F, 2, len(make), add(make)))
    entries0.append(struct.pack("<HHII", 0x0110, 2, len(model), add(model)))
    entries0.append(struct.pack("<HHII", 0x0132, 2, len(date), add(date)))
    entries0.append(struct.pack("<HHII", 0x8769, 4, 1, base + ifd0_size))
    entries1.append(struct.pack("<HHII", 0x829A, 5, 1, add(struct.pack("<II", 1, 125))))
    entries1.append(struct.pack("<HHII", 0x927C, 7, len(maker), add(maker)))
    tiff = b"II*\0" + struct.pack("<I", base)
    tiff += struct.pack("<H", 4) + b"".join(entries0) + struct.pack("<I", 0)
    tiff += struct.pack("<H", 2) + b"".join(entries1) + struct.pack("<I", 0)
    return segment(0xE1, b"Exif\0\0" + tiff + values)


def xmp(i):
    body = (
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Picture %d</rdf:li></rdf:Alt></dc:title>"
        "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%s</rdf:li></rdf:Alt></dc:description>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>" % (i, "words of a caption " * 150)
    )
    packet = ("<?xpacket begin='\ufeff' id='W5M0MpCehiHzreSzNTczkc9d'?>\n" + body + "\n" +
              (" " * 99 + "\n") * 20 + "<?xpacket end='w'?>")
    return segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0" + packet.encode("utf-8"))


def jpeg_tail():
    width, height = 4000, 3000
    dqt = segment(0xDB, b"\x00" + bytes([1] * 64))
    sof = segment(0xC0, b"\x08" + struct.pack(">HH", height, width) + b"\x01" + b"\x01\x11\x00")
    # One-code tables: DC category 0 and AC end of block, each the code "0".
    dht = segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00" + b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    sos = segment(0xDA, b"\x01\x01\x00\x00\x3F\x00")
    blocks = (width // 8) * (height // 8)
    scan = bytes(blocks * 2 // 8)  # two zero bits per block
    return dqt + sof + dht + sos + scan + b"\xFF\xD9"


def jpegs():
    folder = os.path.join(out, "jpeg")
    if os.path.isdir(folder) and len(os.listdir(folder)) == 1000:
        return
    os.makedirs(folder, exist_ok=True)
    tail = jpeg_tail()
    app0 = segment(0xE0, b"JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for i in range(1000):
        with open(os.path.join(folder, "%04d.jpg" % i), "wb") as f:
            f.write(b"\xFF\xD8" + app0 + exif(i) + xmp(i) + tail)


SERIES = (250, 500, 1000, 2000, 4000)


def mht(parts, payload_path=None):
    folder = os.path.join(out, "mht", str(parts))
    path = os.path.join(folder, "page.mht")
    if os.path.exists(path) and (payload_path is None or os.path.exists(payload_path)):
        return
    os.makedirs(folder, exist_ok=True)
    random_bytes = random.Random(parts)
    boundary = "----MultipartBoundary--BenchBenchBenchBenchBenchBenchBenchBench----"
    payload = open(payload_path, "wb") if payload_path else None
    with open(path + ".part", "wb") as archive:
        archive.write(("From: <Saved by a benchmark>\r\nSubject: bench\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"%s\"\r\n\r\n"
                       % boundary).encode())
        archive.write(("--%s\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                       "Content-Location: http://bench.test/\r\n\r\n<html><body>pictures</body></html>\r\n\r\n"
                       % boundary).encode())
        for i in range(parts):
            data = random_bytes.randbytes(37500)  # a multiple of 3: the bodies concatenate into one base64 text
            text = base64.encodebytes(data)
            if payload:
                payload.write(text)
            archive.write(("--%s\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: base64\r\n"
                           "Content-Location: http://bench.test/img/%d.jpg\r\n\r\n" % (boundary, i)).encode())
            archive.write(text.replace(b"\n", b"\r\n") + b"\r\n")
        archive.write(("--%s--\r\n" % boundary).encode())
    if payload:
        payload.close()
    os.replace(path + ".part", path)


jpegs()
for n in SERIES:
    mht(n, os.path.join(out, "payload.b64") if n == 2000 else None)
