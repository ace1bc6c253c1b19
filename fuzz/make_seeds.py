#!/usr/bin/env python3
"""Writes the small seeds of the fuzz targets into fuzz/seeds/<target>/: files of
the layouts the test suites build (ANI files with frames, steps and texts, JPEG
segments with XMP packets, TIFF heads, MHT archives, DIB headers and RLE
inputs). The corpus files of tests/corpus are seeds too; scripts/fuzz.sh passes
them as they stand. Run again after changing it; the output is the same."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u16(v): return struct.pack('<H', v & 0xFFFF)
def u32(v): return struct.pack('<I', v & 0xFFFFFFFF)


def chunk(cid, data, size=None):
    out = cid + u32(len(data) if size is None else size) + data
    return out + (b'\0' if len(data) % 2 else b'')


def riff_list(kind, subs): return chunk(b'LIST', kind + b''.join(subs))
def riff(chunks, form=b'ACON'): return chunk(b'RIFF', form + b''.join(chunks))


def anih(frames, steps, rate=10, flags=1):
    return chunk(b'anih', struct.pack('<9I', 36, frames, steps & 0xFFFFFFFF, 32, 32, 4, 1, rate, flags))


def icon_file(kind, images):
    """An icon (kind 1) or cursor (kind 2) file image: head, entries, images."""
    head = u16(0) + u16(kind) + u16(len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for width, hot_x, hot_y, blob in images:
        entries += bytes([width, width, 0, 0]) + u16(hot_x) + u16(hot_y) + u32(len(blob)) + u32(offset)
        blobs += blob
        offset += len(blob)
    return head + entries + blobs


def dib_image(width, bits=1):
    info = struct.pack('<IiiHHIIiiII', 40, width, 2 * width, 1, bits, 0, 0, 0, 0, 0, 0)
    return info + b'\0\0\0\0\xff\xff\xff\0' + b'\x55' * (4 * width)


def jpeg_segment(marker, data): return b'\xff' + bytes([marker]) + struct.pack('>H', len(data) + 2) + data


PACKET = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>'
          b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF/></x:xmpmeta>'
          b'<?xpacket end="w"?>')


def avi_file(index=True, rec=False, audio=True, form=b'AVI '):
    """A RIFF AVI of an uncompressed 4 x 2 video stream of 3 frames and, if asked,
    a PCM stream of 3 chunks; the movie chunks in "rec " lists if asked, and an
    idx1 with offsets from the "movi" identifier if asked."""
    streams = 2 if audio else 1
    avih = chunk(b'avih', struct.pack('<14I', 40000, 0, 0, 0x10, 3, 0, streams, 0, 4, 2, 0, 0, 0, 0))
    vstrh = chunk(b'strh', b'vids' + b'DIB ' + struct.pack('<IHHIIIIIIII', 0, 0, 0, 0, 1, 25, 0, 3, 24, 0xFFFFFFFF, 0) + b'\0' * 8)
    vstrf = chunk(b'strf', struct.pack('<IiiHHIIiiII', 40, 4, 2, 1, 24, 0, 24, 0, 0, 0, 0))
    lists = [avih, riff_list(b'strl', [vstrh, vstrf])]
    if audio:
        astrh = chunk(b'strh', b'auds' + u32(0) + struct.pack('<IHHIIIIIIII', 0, 0, 0, 0, 2, 16000, 0, 300, 200, 0xFFFFFFFF, 2) + b'\0' * 8)
        astrf = chunk(b'strf', struct.pack('<HHIIHH', 1, 1, 8000, 16000, 2, 16))
        lists.append(riff_list(b'strl', [astrh, astrf]))
    hdrl = riff_list(b'hdrl', lists)
    movie, entries, at = [], [], 4
    for f in range(3):
        group = [(b'00db', bytes((f * 40 + i) & 0xFF for i in range(24)))]
        if audio:
            group.append((b'01wb', bytes(range(200))))
        chunks = []
        if rec:
            at += 12
        for cid, data in group:
            entries.append(cid + u32(0x10) + u32(at) + u32(len(data)))
            chunks.append(chunk(cid, data))
            at += 8 + len(data)
        movie.append(riff_list(b'rec ', chunks) if rec else b''.join(chunks))
    body = [hdrl, riff_list(b'movi', movie)]
    if index:
        body.append(chunk(b'idx1', b''.join(entries)))
    return riff(body, form)


def seeds():
    frame_a = icon_file(1, [(16, 0, 0, dib_image(16))])
    frame_b = icon_file(2, [(8, 3, 4, dib_image(8)), (16, 7, 7, dib_image(16))])
    frame_odd = icon_file(1, [(4, 0, 0, b'\x01\x02\x03')])
    yield 'ani', 'two_frames.ani', riff([anih(2, 2), riff_list(b'fram', [chunk(b'icon', frame_a), chunk(b'icon', frame_b)])])
    yield 'ani', 'steps_and_texts.ani', riff([
        riff_list(b'INFO', [chunk(b'INAM', b'Title of the cursor'), chunk(b'IART', b'Author' * 20)]),
        anih(2, 4, 6), chunk(b'rate', u32(5) + u32(6) + u32(7) + u32(8)),
        chunk(b'seq ', u32(1) + u32(0) + u32(1) + u32(9)),
        riff_list(b'fram', [chunk(b'icon', frame_b), chunk(b'junk', b'xyz'), chunk(b'icon', frame_odd)])])
    yield 'ani', 'seq_after_frames.ani', riff([anih(1, 3), riff_list(b'fram', [chunk(b'icon', frame_a)]), chunk(b'seq ', u32(0) * 3), anih(1, 1)])
    yield 'ani', 'odd_chunks.ani', riff([chunk(b'LIST', b'abcd' + b'\x01'), anih(1, -1), riff_list(b'fram', [chunk(b'icon', frame_odd)])])
    yield 'ani', 'frame_list_overrun.ani', riff([anih(1, 1), chunk(b'LIST', b'fram' + chunk(b'icon', frame_a), size=12)])
    # Frames whose images hold everything the system reads: colour and mask
    # rows after a 40-byte header, a 12-byte header, and a PNG header.
    whole = dib_image(16) + b'\0' * 64
    core = struct.pack('<IHHHH', 12, 16, 32, 1, 1) + b'\0\0\0\xff\xff\xff' + b'\x55' * 64 + b'\0' * 64
    png = (b'\x89PNG\r\n\x1a\n' + u32(0x0D000000) + b'IHDR' + struct.pack('>II', 16, 16) + b'\x08\x06\0\0\0'
           + u32(0) + u32(0) + b'IEND' + u32(0))
    yield 'ani', 'whole_images.ani', riff([anih(3, 3), riff_list(b'fram', [
        chunk(b'icon', icon_file(2, [(16, 3, 4, whole)])), chunk(b'icon', icon_file(1, [(16, 0, 0, core)])),
        chunk(b'icon', icon_file(2, [(16, 5, 5, png)]))])])

    app0 = jpeg_segment(0xE0, b'JFIF\0\x01\x01\0\0\x01\0\x01\0\0')
    yield 'jpeg', 'xmp_app1.jpg', b'\xff\xd8' + app0 + jpeg_segment(0xE1, b'http://ns.adobe.com/xap/1.0/\0' + PACKET) + b'\xff\xda\0\x02\xff\xd9'
    yield 'jpeg', 'exif_then_xmp.jpg', (b'\xff\xd8' + jpeg_segment(0xE1, b'Exif\0\0II*\0' + b'\0' * 40) + b'\xff\xff' +
                                         jpeg_segment(0xE1, b'x' * 120 + PACKET) + jpeg_segment(0xE1, PACKET + b'tail') + b'\xff\xd9')
    yield 'jpeg', 'truncated_segment.jpg', b'\xff\xd8' + jpeg_segment(0xE1, PACKET)[:60]
    yield 'jpeg', 'bad_length.jpg', b'\xff\xd8\xff\xe1\x00\x01' + PACKET
    yield 'jpeg', 'app1_alone.bin', struct.pack('>H', len(PACKET) + 2) + PACKET

    yield 'tiff', 'xmp_in_head.tif', b'II*\0\x08\0\0\0' + b'\0' * 16 + PACKET + b'\0trailer'
    yield 'tiff', 'no_terminator.tif', b'MM\0*' + PACKET
    # Image bytes without a zero right after the packet, and a packet that
    # crosses the end of the 15,000-byte head window.
    yield 'tiff', 'packet_then_pixels.tif', b'II*\0\x08\0\0\0' + PACKET + b'\xff\xfe' * 40 + b'\0\0'
    yield 'tiff', 'packet_across_window.tif', b'II*\0' + b'\x80' * (15000 - 60 - 4) + PACKET + b'\xff' * 200
    yield 'tiff', 'search_four.bin', b'\x04\r\n\r\nbase64\r\n\r\nbody'
    yield 'tiff', 'search_pattern.bin', b'\x36base64' + b'Content-Transfer-Encoding: base64'

    part = lambda name, body: (b'------=_NextPart\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n'
                               b'Content-Location: ' + name + b'\r\n\r\n' + body + b'\r\n\r\n')
    yield 'mht', 'two_parts.mht', (b'MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary="----=_NextPart"\r\n\r\n' +
                                   part(b'a.gif', b'R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=') +
                                   part(b'b.png', b'iVBORw0KGgo\r\nAAAANSUhEUg') + b'------=_NextPart--\r\n')
    yield 'mht', 'unsafe_extension.mht', b'base64\r\nContent-Location: x:y\r\n\r\nQUJD\r\n'
    yield 'mht', 'boundary_ends_body.mht', b'base64\r\n\r\nQUJDRA\r\n--boundary\r\nQUJD\r\n'
    # Taken as an INI file and as the [FILES] section read from one.
    yield 'mht', 'index_ini.mht', (b'[Settings]\r\n;c\r\n[ files ]\r\n0=old\r\n  ;kept\r\n' +
                                   b'base64\r\nContent-Location: a.gif\r\n\r\nQUJD\r\n')
    # LF line ends, a boundary in RFC 2231 pieces, a multipart/alternative and a
    # message/rfc822 inside, a folded transfer encoding, no closing delimiter.
    yield 'mht', 'nested_lf.mht', (b'Content-Type: multipart/related;\n boundary*0*=us-ascii\'\'out%65r;\n'
                                   b' boundary*1="-b"\n\npreamble\n--outer-b\n'
                                   b'Content-Type: multipart/alternative; boundary=in\n\n--in\n'
                                   b'content-transfer-encoding:\n\tBASE64\nContent-Location: x/a?b\n\nQUJD\n'
                                   b'--outer-b\nContent-Type: message/rfc822\n\nContent-Transfer-Encoding: base64 \n'
                                   b'\nQU=JD=\n--outer-b\nContent-Transfer-Encoding: base64\n\nQUJDR')
    yield 'mht', 'index_section.bin', b'title=page\x000=C:\\old_0.gif\x000=second\x0001=x\x00note\x00\x00'

    info8 = struct.pack('<IiiHHIIiiII', 40, 3, -2, 1, 8, 0, 0, 0, 0, 4, 0) + b'\x10\x20\x30\0' * 4 + b'\x01\x02\x03\0' * 2
    yield 'dib', 'info_8bit_top_down.dib', info8
    yield 'dib', 'info_rle8.dib', struct.pack('<IiiHHIIiiII', 40, 4, 1, 1, 8, 1, 6, 0, 0, 0, 0) + b'\0' * 1024 + b'\x04\x01\0\x01'
    yield 'dib', 'core_4bit.dib', struct.pack('<IHHHH', 12, 5, 3, 1, 4) + b'\x01\x02\x03' * 16 + b'\x12\x34\x50\0' * 3
    yield 'dib', 'rle4_params.bin', b'\x01' + u16(9) + b'\x03' + u16(200) + bytes([0x12, 0x12, 0x12, 0x34, 0x56, 0, 0, 0]) * 3
    yield 'avi', 'video_pcm_idx1.avi', avi_file()
    yield 'avi', 'video_rec_lists_no_index.avi', avi_file(index=False, rec=True)
    yield 'avi', 'video_only.avi', avi_file(audio=False)
    yield 'avi', 'pcm.wav', riff([chunk(b'fmt ', struct.pack('<HHIIHH', 1, 2, 11025, 44100, 4, 16)),
                                   chunk(b'data', bytes(range(256)) * 4)], b'WAVE')
    # 8 bits with biClrUsed 0x4000: the system reads 256 entries.
    yield 'dib', 'info_8bit_clrused_4000.dib', (struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 8, 0, 0, 0, 0, 0x4000, 0) +
                                              b'\x10\x20\x30\0' * 256 + b'\x01\x02\0\0' * 2)
    # 16 bits with bit fields after a 40-byte header; a V5 header with its masks inside.
    yield 'dib', 'info_16bit_bitfields.dib', (struct.pack('<IiiHHIIiiII', 40, 2, 1, 1, 16, 3, 4, 0, 0, 0, 0) +
                                            struct.pack('<III', 0xF800, 0x07E0, 0x001F) + b'\x1f\x00\xe0\x07')
    yield 'dib', 'v5_32bit_bitfields.dib', (struct.pack('<IiiHHIIiiII', 124, 1, 1, 1, 32, 3, 4, 0, 0, 0, 0) +
                                          struct.pack('<IIII', 0xFF0000, 0xFF00, 0xFF, 0xFF000000) +
                                          b'BGRs' + b'\0' * 64 + b'\x01\x02\x03\x04')
    # BMP files: a gap between the table and the pixels, which bfOffBits steps over.
    head = struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 8, 0, 0, 0, 0, 2, 0) + b'\x10\x20\x30\0\x40\x50\x60\0'
    yield 'dib', 'file_8bit_gap.bmp', (b'BM' + u32(14 + len(head) + 6 + 8) + u32(0) + u32(14 + len(head) + 6) +
                                       head + b'\xee' * 6 + b'\x00\x01\0\0\x01\x00\0\0')
    rle = struct.pack('<IiiHHIIiiII', 124, 3, 2, 1, 8, 1, 8, 0, 0, 1, 0) + b'\0' * 84 + b'\x01\x02\x03\0'
    yield 'dib', 'file_rle8_v5_gap.bmp', (b'BM' + u32(14 + len(rle) + 2 + 8) + u32(0) + u32(14 + len(rle) + 2) +
                                          rle + b'\xee\xee' + b'\x03\x00\x00\x00\x00\x02\x01\x00')
    yield 'dib', 'rle8_params.bin', b'\x00' + u16(7) + b'\x02' + u16(64) + bytes([7, 7, 7, 7, 1, 2, 3, 0]) * 2


def main():
    for target, name, data in seeds():
        folder = os.path.join(HERE, 'seeds', target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
