#!/usr/bin/python3
"""What the peer tools make of the files the extract suite checks.

Run natively before the suite (a CTest fixture), it writes into OUT:
  xmp/NAME.xmp             exiftool -b -XMP of each corpus JPEG and TIFF file
  xmp-written/NAME.jpg     JPEGs whose XMP exiftool itself wrote, and
  xmp-written/NAME.xmp     exiftool -b -XMP of each of them
  xmp-tiff-written/NAME.tif  TIFFs that ImageMagick wrote and exiftool tagged,
  xmp-tiff-written/NAME.xmp  and exiftool -b -XMP of each of them
  mht/NAME.mht             MHT archives built by Python's email package (CRLF),
                           archives written here as browsers and mail programs
                           write them, and LF, CR LF, mixed and cut copies of the
                           corpus archives
  mht/NAME/N.bin           for those and for the corpus archives: the decoded
                           payload of the N-th base64 part, as the email package
                           decodes it
  mht/NAME/count           the number of base64 parts
  mht/NAME/extensions      the last four characters of each base64 part's last
                           header line, one line each (empty where that line is
                           shorter)
  mht-old/NAME/...         for the archives built and written here and the corpus
                           archives: the files of the library's earlier, textual
                           rule (every "base64" followed by CR LF CR LF): count,
                           N.bin, extensions
"""
import base64
import email
import email.policy
import io
import os
import struct
import zlib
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
    """The decoded payloads of the base64 parts, in the order of the archive,
    as the email package reads them from the file: every part that is not a
    container and whose Content-Transfer-Encoding field the package parses as
    base64. The package's payload decoding compares the field's text as it
    stands, so that a folded field or blanks after the value would leave the
    payload undecoded: such a field is given the value the package parsed
    before the payload is asked for."""
    folder = os.path.join(out, "mht", name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    message = email.message_from_binary_file(io.BytesIO(data), policy=email.policy.default)
    # The same walk with the fields' text as it stands, line ends and all.
    raw = email.message_from_binary_file(io.BytesIO(data), policy=email.policy.compat32)
    count = 0
    extensions = []
    for part, raw_part in zip(message.walk(), raw.walk()):
        if part.is_multipart():
            continue
        field = part.get("Content-Transfer-Encoding")
        if field is None or field.cte != "base64":
            continue
        if str(field).lower() != "base64":
            part.replace_header("Content-Transfer-Encoding", "base64")
        write(os.path.join(folder, "%d.bin" % count), part.get_payload(decode=True))
        extensions.append(last_four(raw_part))
        count += 1
    write(os.path.join(folder, "count"), b"%d" % count)
    write(os.path.join(folder, "extensions"), "".join(e + "\n" for e in extensions).encode("latin-1"))


def last_four(part):
    """The last four characters of the part's last header line as the package
    holds it ("" when that line is shorter)."""
    items = part.items()
    if not items:
        return ""
    name, value = items[-1]
    folded = "\n" in value or "\r" in value
    line = value.splitlines()[-1] if folded else name + ": " + value
    if len(line) < 4 or (not folded and len(value) < 4):
        return ""
    return line[-4:]


def old_rule(name, data):
    """The files of the earlier, textual rule: each "base64", the next CR LF CR LF, the
    four characters before it; the body decoded up to its first '=', a line
    that starts with "--" or the end; the next search from the body's start plus
    the decoded length; a name no file can hold ends it."""
    folder = os.path.join(out, "mht-old", name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    text = data.split(b"\0", 1)[0]
    alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    position = count = 0
    extensions = []
    while True:
        found = text.find(b"base64", position)
        if found < 0:
            break
        blank = text.find(b"\r\n\r\n", found + 6)
        if blank < 0:
            break
        extension = text[blank - 4:blank]
        position = blank + 4
        values, decoded, line_start, at = [], bytearray(), True, position
        while at < len(text):
            c = text[at]
            at += 1
            if c in alphabet:
                values.append(alphabet.index(c))
                line_start = False
                if len(values) == 4:
                    g = values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3]
                    decoded += bytes([g >> 16, g >> 8 & 255, g & 255])
                    values = []
                continue
            if c in b"\r\n":
                line_start = True
                continue
            if c == ord("=") or (c == ord("-") and line_start and text[at:at + 1] == b"-"):
                g = sum(v << (18 - 6 * i) for i, v in enumerate(values))
                decoded += bytes([g >> 16, g >> 8 & 255][:max(0, len(values) - 1)])
                break
            line_start = False
        if any(ch < 0x20 or ch in b'\\/:*?"<>|' for ch in extension):
            break
        write(os.path.join(folder, "%d.bin" % count), bytes(decoded))
        extensions.append(extension.decode("latin-1"))
        count += 1
        position += len(decoded)
    write(os.path.join(folder, "count"), b"%d" % count)
    write(os.path.join(folder, "extensions"), "".join(e + "\n" for e in extensions).encode("latin-1"))


def built_archive(name, boundary, parts):
    root = MIMEMultipart("related", boundary=boundary)
    root["Subject"] = name
    root["MIME-Version"] = "1.0"
    for part in parts:
        root.attach(part)
    data = root.as_bytes(policy=email.policy.SMTP)  # CR LF line ends, as archives have
    write(os.path.join(out, "mht", name + ".mht"), data)
    payloads(name, data)
    old_rule(name, data)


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


def png(width, height, seed):
    """A small RGB PNG file."""
    rng = random.Random(seed)
    rows = b"".join(b"\0" + bytes(rng.randrange(256) for _ in range(width * 3)) for _ in range(height))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(
        ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def b64_lines(data, width=76):
    text = base64.b64encode(data).decode("ascii")
    return [text[i:i + width] for i in range(0, len(text), width)] or [""]


def written_archive(name, lines):
    """An archive of text lines, CR LF each, as the writers store them."""
    data = "".join(line + "\r\n" for line in lines).encode("latin-1")
    write(os.path.join(out, "mht", name + ".mht"), data)
    payloads(name, data)
    old_rule(name, data)


def edge_archive():
    """Internet Explorer's and Edge's (IE mode) web archive: a MimeOLE header, a
    boundary with '=', a preamble, Content-Location as each part's last field."""
    boundary = "----=_NextPart_000_0000_01DA6E1F.5B3C7A10"
    site = "https://www.example.test/"
    lines = ["From: <Saved by Windows Internet Explorer 11>", "Subject: Example page",
             "Date: Mon, 4 Mar 2024 10:12:33 +0100", "MIME-Version: 1.0", "Content-Type: multipart/related;",
             '\ttype="text/html";', '\tboundary="%s"' % boundary,
             "X-MimeOLE: Produced By Microsoft MimeOLE V10.0.19041.1", "",
             "This is a multi-part message in MIME format.", "",
             "--" + boundary, 'Content-Type: text/html;', '\tcharset="utf-8"',
             "Content-Transfer-Encoding: quoted-printable", "Content-Location: " + site, "",
             '<!DOCTYPE HTML>=0D=0A<HTML><HEAD><LINK rel=3Dstylesheet href=3D"site.css"></HEAD>=',
             '<BODY><IMG src=3D"img/logo.png"><IMG src=3D"spacer.gif"></BODY></HTML>']
    parts = [("image/png", "img/logo.png", png(16, 12, 1)), ("image/gif", "spacer.gif", blob(43, 2)),
             ("image/jpeg", "photos/cat.jpg", blob(1001, 3)), ("image/x-icon", "favicon.ico", blob(318, 4))]
    for kind, location, data in parts:
        lines += ["--" + boundary, "Content-Type: " + kind, "Content-Transfer-Encoding: base64",
                  "Content-Location: " + site + location, ""] + b64_lines(data) + [""]
    lines += ["--" + boundary, 'Content-Type: text/css;', '\tcharset="utf-8"',
              "Content-Transfer-Encoding: quoted-printable", "Content-Location: " + site + "site.css", "",
              "body { margin: 0; }", "", "--" + boundary + "--", ""]
    written_archive("edge_ie", lines)


def blob(n, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(n))


def chrome_archive():
    """Chrome's archive of a page whose style sheet holds data: URIs and whose
    text speaks of base64 before a blank line: the word is no part. Locations
    whose last four characters no file name can hold."""
    boundary = "----MultipartBoundary--Qx2Vb9kYhT4wLrN7cZpE1sUdJ0aFmG3oKiW8yHeX5v----"
    site = "https://developer.example.test/en-US/docs/Web/"
    icon = base64.b64encode(png(4, 4, 9)).decode("ascii")
    lines = ["From: <Saved by Blink>", "Snapshot-Content-Location: " + site, "Subject: Data URLs",
             "Date: Tue, 12 Mar 2024 09:41:07 -0000", "MIME-Version: 1.0", "Content-Type: multipart/related;",
             '\ttype="text/html";', '\tboundary="%s"' % boundary, "", "",
             "--" + boundary, "Content-Type: text/html",
             "Content-ID: <frame-3F8A1C55E2B94D7A0C6E13B2F4A9D801@mhtml.blink>",
             "Content-Transfer-Encoding: quoted-printable", "Content-Location: " + site, "",
             '<!DOCTYPE html><html><head><meta charset=3D"utf-8"><link rel=3D"stylesheet" =',
             'href=3D"site.css"></head><body><h1>Data URLs</h1><p>The data is stored base64',
             "", "", '<p>so data:image/png;base64, a comma and the text follow.</p>',
             '<img src=3D"data:image/png;base64,' + icon[:40] + '=', icon[40:] + '"></body></html>',
             "--" + boundary, "Content-Type: text/css",
             "Content-Transfer-Encoding: quoted-printable", "Content-Location: " + site + "site.css", "",
             "@charset \"utf-8\";", "",
             ".icon { background: url(\"data:image/png;base64," + icon[:48] + "=",
             icon[48:] + "\") 0x; }", "",
             ".logo { background-image: url(data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=); }", "", ""]
    parts = [("image/png", "logo.png", png(24, 8, 5)), ("image/webp", "track?v=2", blob(300, 6)),
             ("font/woff2", "fonts/inter/", blob(2002, 7)), ("image/gif", "a.gif", blob(1, 8)),
             ("image/svg+xml", "icons/menu.svg", b"<svg xmlns=\"http://www.w3.org/2000/svg\"/>")]
    for kind, location, data in parts:
        lines += ["--" + boundary, "Content-Type: " + kind, "Content-Transfer-Encoding: base64",
                  "Content-Location: " + site + location, ""] + b64_lines(data)
    lines += ["--" + boundary + "--"]
    written_archive("chrome_data_uri", lines)


def folded_archive():
    """Fields named in any case, folded, with blanks around the value; a field
    that says base64 elsewhere; an encoding that only starts with base64."""
    boundary = "folded-b0undary"
    lines = ["MIME-Version: 1.0", "content-type: Multipart/Related;", ' BOUNDARY="%s"' % boundary, "",
             "--" + boundary, "Content-Type: text/plain", "X-Note: base64", "", "not a part", "",
             "--" + boundary, "content-transfer-encoding:", "\tBASE64", "Content-Location: http://x.test/a.png",
             ""] + b64_lines(blob(200, 11)) + [
             "--" + boundary, "CONTENT-TRANSFER-ENCODING:   Base64   ", "content-location: http://x.test/b.gif",
             ""] + b64_lines(blob(301, 12), 64) + [
             "--" + boundary, "Content-Location: http://x.test/c.jpg", "Content-Transfer-Encoding: base64",
             " ", ""] + b64_lines(blob(302, 13)) + [
             "--" + boundary, "Content-Transfer-Encoding: base64x", "Content-Location: http://x.test/d.bin", "",
             "QUJD", "--" + boundary + "--", "epilogue base64", "", "QUJD"]
    written_archive("folded_fields", lines)


def nested_archive():
    """A multipart/alternative inside a multipart/related (as mail clients save
    a message), its parts ended by the outer delimiter; a part after it."""
    outer = "----=_Part_Outer_1234"
    inner = "----=_Part_Inner_5678"
    lines = ["MIME-Version: 1.0", 'Content-Type: multipart/related; boundary="%s"; type="multipart/alternative"'
             % outer, "", "--" + outer, 'Content-Type: multipart/alternative; boundary="%s"' % inner, "",
             "--" + inner, "Content-Type: text/plain", "", "plain text", "",
             "--" + inner, "Content-Type: image/png", "Content-Transfer-Encoding: base64",
             "Content-Location: inner.png", ""] + b64_lines(png(8, 8, 21)) + [
             "--" + outer, "Content-Type: image/gif", "Content-Transfer-Encoding: base64",
             "Content-Location: outer.gif", ""] + b64_lines(blob(95, 22)) + ["--" + outer + "--", ""]
    written_archive("nested_alternative", lines)


def odd_archives():
    """Rarer shapes a reader meets: a message that is one base64 part; a
    forwarded message inside a part; a comment after the encoding's name; a
    field given twice (the first counts); delimiter lines with blanks after
    them, two in a row, and a line that only starts like one; a multipart whose
    first delimiter is its closing one (a plain part, then)."""
    written_archive("single_part", ["Content-Type: image/png", "Content-Transfer-Encoding: base64",
                                    "Content-Location: http://x.test/one.png", ""] + b64_lines(png(5, 5, 31)))
    b = "odd"
    lines = ["MIME-Version: 1.0", "Content-Type: multipart/related; boundary=" + b, "",
             "--" + b, "Content-Type: message/rfc822", "",
             "Subject: forwarded", "Content-Type: image/gif", "Content-Transfer-Encoding: base64", "",
             ] + b64_lines(blob(61, 32)) + [
             "--" + b + "  ", "Content-Transfer-Encoding: base64 (MIME)", "Content-Location: c/comment.bin", ""
             ] + b64_lines(blob(33, 33)) + ["--" + b + "x is text of the body", "QUJD"] + [
             "--" + b, "--" + b + "\t", "Content-Transfer-Encoding: 7bit", "Content-Transfer-Encoding: base64", "",
             "not decoded", "--" + b, "Content-Transfer-Encoding: BASE64", "Content-Location: last.dat", ""
             ] + b64_lines(blob(7, 34)) + ["--" + b + "-- ", "epilogue"]
    written_archive("odd_structure", lines)
    written_archive("closing_delimiter_first", ["Content-Type: multipart/related; boundary=c",
                                                "Content-Transfer-Encoding: base64", "", "QUJD", "--c--",
                                                "RUZH"])


def copies():
    """LF, CR LF and mixed copies of the corpus archives, and cut ones."""
    for name in sorted(os.listdir(os.path.join(corpus, "mht"))):
        with open(os.path.join(corpus, "mht", name), "rb") as f:
            data = f.read()
        lines = data.replace(b"\r\n", b"\n").split(b"\n")
        forms = {"lf": b"\n".join(lines), "crlf": b"\r\n".join(lines),
                 "mixed": b"".join(line + (b"\r\n" if i % 2 else b"\n") for i, line in enumerate(lines))}
        for form, copy in forms.items():
            write(os.path.join(out, "mht", "%s.%s.mht" % (name, form)), copy)
            payloads("%s.%s" % (name, form), copy)
    # Cut after the first line of the last base64 part's body: no closing
    # delimiter.
    for name in ("testim_hn.mhtml", "testim_wikipedia.mhtml"):
        with open(os.path.join(corpus, "mht", name), "rb") as f:
            data = f.read()
        last = data.rfind(b"Content-Transfer-Encoding: base64")
        cut = data[:data.index(b"\r\n", data.index(b"\r\n\r\n", last) + 4) + 2]
        write(os.path.join(out, "mht", name + ".cut.mht"), cut)
        payloads(name + ".cut", cut)


def corpus_archives():
    for name in sorted(os.listdir(os.path.join(corpus, "mht"))):
        with open(os.path.join(corpus, "mht", name), "rb") as f:
            data = f.read()
        payloads(name, data)
        old_rule(name, data)


corpus_xmp()
written_xmp()
written_tiff_xmp()
built_archives()
edge_archive()
chrome_archive()
folded_archive()
nested_archive()
odd_archives()
copies()
corpus_archives()
