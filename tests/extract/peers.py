#!/usr/bin/python3
"""What the peer tools make of the files the extract suite checks.

Run natively before the suite (a CTest fixture), it writes into OUT:
  xmp/NAME.xmp             exiftool -b -XMP of each corpus JPEG and TIFF file
  xmp-written/NAME.jpg     JPEGs whose XMP exiftool itself wrote, and
  xmp-written/NAME.xmp     exiftool -b -XMP of each of them
  xmp-tiff-written/NAME.tif  TIFFs that ImageMagick wrote and exiftool tagged,
  xmp-tiff-written/NAME.xmp  and exiftool -b -XMP of each of them
  mht/NAME.mht             MHT archives built by Python's email package (CRLF)
  mht/NAME/N.bin           for those and for the corpus archives: the decoded
                           payload of the N-th base64 part, as the email package
                           decodes it
  mht/NAME/count           the number of base64 parts
"""
import email
import email.policy
import os
import random
import shutil
import subprocess
import sys
from email.mime.image import MIMEImage
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "..", "corpus")
out = sys.argv[1]


def exiftool_xmp(path):
    return subprocess.run(["exiftool", "-q", "-q", "-b", "-XMP", path], check=True, stdout=subprocess.PIPE).stdout


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def corpus_xmp():
    for folder in ("xmp-jpeg", "xmp-tiff"):
        for name in sorted(os.listdir(os.path.join(corpus, folder))):
            write(os.path.join(out, "xmp", name + ".xmp"), exiftool_xmp(os.path.join(corpus, folder, name)))


def written_xmp():
    target = os.path.join(out, "xmp-written")
    os.makedirs(target, exist_ok=True)
    cases = {
        # a JFIF file without metadata, and one with Exif: exiftool adds the XMP APP1
        "title": ("xmp-jpeg/pillow_hopper_noxmp.jpg", ["-XMP-dc:Title=A title", "-XMP-dc:Creator=Somebody"]),
        "exif_then_xmp": ("xmp-jpeg/hachoir_gps_noxmp.jpg", ["-XMP-dc:Subject=one", "-XMP-dc:Subject=two",
                                                             "-XMP-xmp:Rating=3"]),
        # a packet of some 30 KB in its one segment
        "long_description": ("xmp-jpeg/pillow_hopper_noxmp.jpg", ["-XMP-dc:Description=" + "long text " * 3000]),
    }
    for name, (source, tags) in cases.items():
        jpg = os.path.join(target, name + ".jpg")
        if os.path.exists(jpg):
            os.remove(jpg)
        subprocess.run(["exiftool", "-q", "-o", jpg] + tags + [os.path.join(corpus, source)], check=True)
        write(os.path.join(target, name + ".xmp"), exiftool_xmp(jpg))


def written_tiff_xmp():
    """ImageMagick's TIFFs of 16-bit gradients, tagged by exiftool: it puts the
    packet right after the tags, and the pixels follow it. A packet of odd length
    is followed by a zero byte that aligns the pixels; one more character in the
    tag's text makes it even, so that the pixels' bytes follow the packet."""
    target = os.path.join(out, "xmp-tiff-written")
    os.makedirs(target, exist_ok=True)
    cases = {
        # a packet of a few hundred bytes (no padding), then a red-blue gradient
        "short": ("gradient:red-blue", ["-api", "Compact=NoPadding"], "-XMP-dc:Title=A title"),
        # about 9 KB, wholly in the first 15000 bytes, then white pixels
        "9k": ("gradient:white-yellow", [], "-XMP-dc:Description=" + "long text " * 620),
        # about 17 KB from byte 276: it crosses the 15000th byte
        "17k": ("gradient:white-yellow", [], "-XMP-dc:Description=" + "long text " * 1450),
    }
    for name, (picture, options, tag) in cases.items():
        plain = os.path.join(target, name + "_plain.tif")
        subprocess.run(["convert", "-size", "64x48", "-depth", "16", picture, "-compress", "none", plain], check=True)
        tif = os.path.join(target, name + ".tif")
        for extra in ("", "."):
            if os.path.exists(tif):
                os.remove(tif)
            subprocess.run(["exiftool", "-q", "-o", tif] + options + [tag + extra, plain], check=True)
            packet = exiftool_xmp(tif)
            with open(tif, "rb") as f:
                data = f.read()
            after = data.find(packet) + len(packet)
            if after < len(data) and data[after] != 0:
                break
        os.remove(plain)
        write(os.path.join(target, name + ".xmp"), packet)


def payloads(name, data):
    """The decoded payloads of the base64 parts, in the order of the archive."""
    folder = os.path.join(out, "mht", name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    message = email.message_from_bytes(data, policy=email.policy.compat32)
    count = 0
    for part in message.walk():
        if part.is_multipart():
            continue
        if (part.get("Content-Transfer-Encoding") or "").strip().lower() != "base64":
            continue
        write(os.path.join(folder, "%d.bin" % count), part.get_payload(decode=True))
        count += 1
    write(os.path.join(folder, "count"), b"%d" % count)


def built_archive(name, boundary, parts):
    root = MIMEMultipart("related", boundary=boundary)
    root["Subject"] = name
    root["MIME-Version"] = "1.0"
    for part in parts:
        root.attach(part)
    data = root.as_bytes(policy=email.policy.SMTP)  # CR LF line ends, as archives have
    write(os.path.join(out, "mht", name + ".mht"), data)
    payloads(name, data)


def image(data, subtype, location=None):
    part = MIMEImage(data, subtype)
    if location:
        part["Content-Location"] = location  # the last header: it gives the extension
    return part


def html(text):
    part = MIMEText(text, "html", "utf-8")
    part.replace_header("Content-Transfer-Encoding", "quoted-printable")
    part.set_payload(__import__("quopri").encodestring(text.encode("utf-8")).decode("ascii"))
    part["Content-Location"] = "http://example.test/"
    return part


def built_archives():
    rng = random.Random(8)
    blob = lambda n: bytes(rng.randrange(256) for _ in range(n))
    page = "<html><body><p>Caf\u00e9 = caf\u00e9</p><img src=\"logo.gif\"></body></html>\n" * 4
    # Lengths 3k, 3k+1 and 3k+2: bodies without padding, ending in "==" and in "=".
    parts = lambda: [
        html(page),
        image(blob(3000), "gif", "http://example.test/logo.gif"),
        image(blob(1001), "png", "http://example.test/img/a.png"),
        image(blob(2), "jpeg", "http://example.test/b.jpg"),
    ]
    built_archive("ie_style", "----=_NextPart_000_0000_01D9ABCD.12345678", parts())
    built_archive("blink_style", "----MultipartBoundary--a1B2c3D4e5F6g7H8i9J0kLmNoPqRsTuVwXyZ01234----", parts())
    index = MIMEApplication(page.encode("utf-8"), "octet-stream")  # base64, like any binary part
    index["Content-Location"] = "http://example.test/index.html"
    plain = image(blob(64), "gif")  # no location: the transfer encoding is the last header
    built_archive("extensions", "----MultipartBoundary--extensions----", [index, plain])


def corpus_archives():
    for name in sorted(os.listdir(os.path.join(corpus, "mht"))):
        with open(os.path.join(corpus, "mht", name), "rb") as f:
            payloads(name, f.read())


corpus_xmp()
written_xmp()
written_tiff_xmp()
built_archives()
corpus_archives()
