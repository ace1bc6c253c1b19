// XMP and hasXMP as the host calls them, on JPEG files built from segments, TIFF
// head windows, and real files checked against exiftool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/extract_fixtures.h"
#include "extract/jpeg_xmp.h"
#include "support/library.h"
#include "support/temp_folder.h"

namespace {

using extract_test::Bytes;
using extract_test::Cat;
using extract_test::Marker;
using extract_test::MarkerWithLength;
using extract_test::Packet;
using extract_test::Segment;
using extract_test::Soi;
using extract_test::Text;
using extract_test::XmpPayload;

constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint8_t kRst0 = 0xD0;
constexpr std::uint8_t kSentinel = 0xAB;

const std::string kPacketA = Packet("\n<x:xmpmeta xmlns:x='adobe:ns:meta/'><a/></x:xmpmeta>\n");
const std::string kPacketB = Packet("<x:xmpmeta xmlns:x='adobe:ns:meta/'><b>two</b></x:xmpmeta>");
const char kPremature[] = "Premature EOF in JPEG file\n";
const char kBadLength[] = "Erroneous JPEG marker length\n";

// What XMP gave for a file: its result, the buffer up to that count, the bytes
// of the buffer after the count that it changed, and the standard error stream.
struct XmpResult {
    int count = 0;
    Bytes packet;
    bool zeroAfter = false;  // a zero byte right after the count
    bool wroteBeyondCount = false;
    bool wroteBeyondCapacity = false;
    std::string errors;
};

XmpResult RunXmp(const std::string& path) {
    // A larger buffer than the library assumes, so that a write past the assumed
    // capacity shows instead of corrupting the heap.
    std::vector<std::uint8_t> buffer(FARIMG_XMP_CAPACITY + 4096, kSentinel);
    XmpResult result;
    {
        extract_test::StderrCapture errors;
        result.count = FARIMG(XMP)(path.c_str(), buffer.data());
        result.errors = errors.Text();
    }
    std::size_t count = result.count > 0 ? static_cast<std::size_t>(result.count) : 0;
    result.packet.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    // The TIFF route puts a zero byte after the packet; nothing else is written.
    result.zeroAfter = buffer[count] == 0;
    std::size_t firstUntouched = count + (result.count > 0 && result.zeroAfter ? 1 : 0);
    for (std::size_t i = firstUntouched; i < buffer.size(); ++i) {
        if (buffer[i] == kSentinel) continue;
        if (i < FARIMG_XMP_CAPACITY) result.wroteBeyondCount = true;
        else result.wroteBeyondCapacity = true;
    }
    return result;
}

XmpResult RunXmpOn(const Bytes& file, const std::string& name = "photo.jpg") {
    farimg_test::TempFolder temp;
    std::string path = temp.File(name);
    EXPECT_TRUE(farimg_test::WriteFileBytes(path, file));
    return RunXmp(path);
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct JpegCase {
    const char* name;
    Bytes file;
    std::string expected;     // the bytes XMP copies, exactly
    const char* errors;       // what the standard error stream receives
};

std::vector<JpegCase> JpegCases() {
    const Bytes xmpA = Segment(kApp1, XmpPayload(kPacketA));
    const Bytes xmpB = Segment(kApp1, XmpPayload(kPacketB));
    const Bytes end = extract_test::ScanAndEnd();
    const Bytes jfif = extract_test::App0Jfif();
    const Bytes exif = extract_test::App1Exif();
    // The packet's segment ends before its closing instruction is complete.
    const std::string cutPacket = kPacketA.substr(0, kPacketA.size() - 8);
    // More than 100 bytes between "<?" and the end of the id: the ring no longer
    // holds the packet's start.
    const std::string farStart =
        "<?xpacket begin='\xEF\xBB\xBF'" + std::string(90, ' ') + "id='W5M0MpCehiHzreSzNTczkc9d'?><x/><?xpacket end='w'?>";
    // A byte that breaks a partial match is not tried as the id's first byte.
    const std::string brokenId = "<?xpacket begin='' id='W5W5M0MpCehiHzreSzNTczkc9d'?><x/><?xpacket end='w'?>";
    return {
        {"APP0 then the XMP APP1", Cat({Soi(), jfif, xmpA, end}), kPacketA, ""},
        {"Exif APP1 read through, then the XMP APP1", Cat({Soi(), jfif, exif, xmpA, end}), kPacketA, ""},
        {"two XMP APP1 segments, one after the other", Cat({Soi(), xmpA, Segment(kApp2, Text("ICC")), xmpB, end}),
         kPacketA + kPacketB, ""},
        {"padding after the closing '>' stays out", Cat({Soi(), Segment(kApp1, Cat({XmpPayload(kPacketA), Text("\n  "), Bytes(8, 0)})), end}),
         kPacketA, ""},
        {"closing instruction outside its segment: copy ends with the segment",
         Cat({Soi(), Segment(kApp1, XmpPayload(cutPacket)), Segment(kApp2, Text("?>")), end}), cutPacket, ""},
        {"segment ends right after '<?xpacket'",
         Cat({Soi(), Segment(kApp1, XmpPayload(kPacketA.substr(0, kPacketA.size() - 10))), end}),
         kPacketA.substr(0, kPacketA.size() - 10), ""},
        {"APP1 without the packet id", Cat({Soi(), exif, end}), "", ""},
        {"packet after the start of scan", Cat({Soi(), jfif, end, xmpA}), "", ""},
        {"packet after the end of image", Cat({Soi(), Marker(0xD9), xmpA}), "", ""},
        {"start more than 100 bytes before the id's end: segment dropped",
         Cat({Soi(), Segment(kApp1, XmpPayload(farStart)), xmpB, end}), kPacketB, ""},
        {"id after a broken partial match is not seen", Cat({Soi(), Segment(kApp1, XmpPayload(brokenId)), end}), "", ""},
        {"RST marker read as a segment with a length", Cat({Soi(), MarkerWithLength(kRst0, 2), xmpA, end}), kPacketA,
         ""},
        {"fill bytes and stray bytes before markers are skipped",
         Cat({Soi(), Bytes{0x00, 0x11, 0xFF, 0xFF, 0xFF}, Bytes{kApp0, 0x00, 0x02}, Bytes{0xFF}, xmpA, end}), kPacketA,
         ""},
        {"stand-alone RST marker: its next bytes are taken as a length",
         Cat({Soi(), Marker(kRst0), xmpA, end}), "", kPremature},
        {"APP0 length below 2", Cat({Soi(), MarkerWithLength(kApp0, 1), xmpA, end}), "", kBadLength},
        {"APP1 length below 2 after a packet", Cat({Soi(), xmpA, MarkerWithLength(kApp1, 0), end}), "", kBadLength},
        {"file cut inside an APP0 segment", Cat({Soi(), Bytes(jfif.begin(), jfif.begin() + 9)}), "", kPremature},
        {"file cut inside the XMP APP1", Cat({Soi(), Bytes(xmpA.begin(), xmpA.begin() + 80)}), "", kPremature},
        {"file cut inside a length field", Cat({Soi(), Bytes{0xFF, kApp1, 0x00}}), "", kPremature},
        {"file ends before the start of scan", Cat({Soi(), jfif, xmpA}), "", kPremature},
        {"file ends after the start of image", Soi(), "", kPremature},
        {"empty file", {}, "", ""},
        {"one byte", {0xFF}, "", ""},
        {"no start of image", Cat({Bytes{0xFF, 0xD9}, xmpA}), "", ""},
        {"PNG holding a packet", Cat({Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, Text(kPacketA)}), "", ""},
    };
}

TEST(Xmp, JpegRouteCopiesThePacketsOfAPP1Segments) {
    for (const JpegCase& c : JpegCases()) {
        XmpResult r = RunXmpOn(c.file);
        EXPECT_EQ(static_cast<int>(c.expected.size()), r.count) << c.name;
        EXPECT_EQ(c.expected, AsText(r.packet)) << c.name;
        // (A damaged file may leave bytes in the buffer; its count of 0 says they are none.)
        if (!*c.errors) {
            EXPECT_FALSE(r.wroteBeyondCount) << c.name << ": the JPEG route writes no terminator";
        }
        EXPECT_EQ(c.errors, r.errors) << c.name;
    }
}

// A damaged file gives its message and 0, and the host's process goes on (this
// test process is the host); the file is closed, so it can be deleted at once.
TEST(Xmp, DamagedJpegLeavesTheProcessAndTheFileFree) {
    farimg_test::TempFolder temp;
    std::string path = temp.File("cut.jpg");
    Bytes xmpA = Segment(kApp1, XmpPayload(kPacketA));
    ASSERT_TRUE(farimg_test::WriteFileBytes(path, Cat({Soi(), xmpA, Bytes{0xFF, kApp0, 0x00, 0x10, 1, 2}})));
    XmpResult r = RunXmp(path);
    EXPECT_EQ(0, r.count);
    EXPECT_EQ(kPremature, r.errors);
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "error " << GetLastError();
    // The next call starts afresh.
    EXPECT_EQ(kPacketA, AsText(RunXmpOn(Cat({Soi(), xmpA, extract_test::ScanAndEnd()})).packet));
}

// The host's buffer holds FARIMG_XMP_CAPACITY bytes: packets beyond it are cut
// there, the count says what was written, and the walk still ends normally.
TEST(Xmp, CopyStopsAtTheAssumedCapacity) {
    const std::string big1 = Packet(std::string(40000, 'a'));
    const std::string big2 = Packet(std::string(40000, 'b'));
    const Bytes file = Cat({Soi(), Segment(kApp1, XmpPayload(big1)), Segment(kApp1, XmpPayload(big2)),
                            extract_test::ScanAndEnd()});
    XmpResult r = RunXmpOn(file);
    ASSERT_EQ(FARIMG_XMP_CAPACITY, r.count);
    EXPECT_EQ((big1 + big2).substr(0, FARIMG_XMP_CAPACITY), AsText(r.packet));
    EXPECT_FALSE(r.wroteBeyondCapacity);
    EXPECT_EQ("", r.errors);
}

TEST(Xmp, FileThatCannotBeOpenedGivesZero) {
    farimg_test::TempFolder temp;
    XmpResult jpeg = RunXmp(temp.File("missing.jpg"));
    XmpResult tiff = RunXmp(temp.File("missing.tif"));
    EXPECT_EQ(0, jpeg.count);
    EXPECT_EQ(0, tiff.count);
    EXPECT_FALSE(jpeg.wroteBeyondCount || tiff.wroteBeyondCount);
}

// The TIFF route: the packet from its opening text in the first 15000 bytes
// through the '>' of its closing instruction, or, without one, to the first zero
// byte of those 15000 bytes.
constexpr std::size_t kHeadWindow = 15000;

Bytes TiffWith(std::size_t offset, const std::string& text, std::size_t size) {
    Bytes file(size, 'x');
    const Bytes header = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::copy(header.begin(), header.end(), file.begin());
    for (std::size_t i = 0; i < text.size() && offset + i < size; ++i) file[offset + i] = static_cast<std::uint8_t>(text[i]);
    return file;
}

// A packet of exactly `size` bytes, its closing instruction included.
std::string PacketOfSize(std::size_t size) { return Packet(std::string(size - Packet("").size(), 'a')); }

// XMP on the file at `path`: the result must be the packet with a
// zero byte after it, nothing written past the buffer's capacity, and the file
// closed.
void ExpectTiffPacket(const std::string& path, const std::string& expected, const std::string& name) {
    XmpResult r = RunXmp(path);
    ASSERT_EQ(static_cast<int>(expected.size()), r.count) << name;
    EXPECT_EQ(expected, AsText(r.packet)) << name;
    if (r.count > 0) {
        EXPECT_TRUE(r.zeroAfter) << name << ": terminator";
    }
    EXPECT_FALSE(r.wroteBeyondCapacity) << name;
    EXPECT_EQ("", r.errors) << name;
    EXPECT_TRUE(DeleteFileA(path.c_str())) << name << ": the file is closed";
}

struct TiffCase {
    const char* name;
    const char* fileName;
    Bytes file;
    std::string expected;
};

std::vector<TiffCase> TiffCases() {
    const std::string packetAndZero = kPacketA + std::string(1, '\0') + "after the zero";
    const std::string opening = "<?xpacket begin=";
    // A packet whose closing instruction is missing, or comes after a zero byte.
    const std::string unclosed = kPacketA.substr(0, kPacketA.find("<?xpacket end="));
    const std::string closingTooEarly = kPacketA.substr(0, kPacketA.size() - 2);
    const std::size_t endText = kPacketA.find("<?xpacket end=");
    const std::size_t capacity = FARIMG_XMP_CAPACITY;
    return {
        {"packet ended by a zero byte", "photo.TIFF", TiffWith(100, packetAndZero, 2000), kPacketA},
        {"lower-case .tif", "photo.tif", TiffWith(100, packetAndZero, 2000), kPacketA},
        {"mixed case .Tif", "a.b.Tif", TiffWith(100, packetAndZero, 2000), kPacketA},
        {"image bytes after the packet stay out", "photo.tif", TiffWith(100, kPacketA, 2000), kPacketA},
        {"packet ending at the window's edge, image bytes after it", "photo.tif",
         TiffWith(kHeadWindow - kPacketA.size(), kPacketA, 20000), kPacketA},
        {"packet ending at the end of a short file", "photo.tif", TiffWith(100, kPacketA, 100 + kPacketA.size()),
         kPacketA},
        {"only the first closing instruction counts", "photo.tif", TiffWith(100, kPacketA + kPacketB, 2000), kPacketA},
        // Crossing the window's end: the file is read on to the packet's end.
        {"closing instruction across the window's edge", "photo.tif",
         TiffWith(kHeadWindow - endText - 5, kPacketA, 20000), kPacketA},
        {"'?>' across the window's edge", "photo.tif", TiffWith(kHeadWindow - kPacketA.size() + 1, kPacketA, 20000),
         kPacketA},
        {"opening text ends exactly at the window's edge", "photo.tif",
         TiffWith(kHeadWindow - opening.size(), kPacketA, 20000), kPacketA},
        {"packet of the buffer's capacity less its terminator", "photo.tif",
         TiffWith(100, PacketOfSize(capacity - 1), capacity + 2000), PacketOfSize(capacity - 1)},
        // No end found: from the opening text to the first zero of the window,
        // or to the window's end.
        {"packet one byte beyond the capacity: the window's part", "photo.tif",
         TiffWith(100, PacketOfSize(capacity), capacity + 2000), PacketOfSize(capacity).substr(0, kHeadWindow - 100)},
        {"no closing instruction: up to the window's end", "photo.tif", TiffWith(100, unclosed, 30000),
         unclosed + std::string(kHeadWindow - 100 - unclosed.size(), 'x')},
        {"no closing instruction in a short file: up to its end", "photo.tif",
         TiffWith(100, unclosed, 100 + unclosed.size() + 5), unclosed + "xxxxx"},
        {"closing instruction without '?>': up to the zero byte", "photo.tif",
         TiffWith(100, closingTooEarly + std::string(1, '\0') + "?>", 2000), closingTooEarly},
        {"closing instruction after a zero byte: up to the zero byte", "photo.tif",
         TiffWith(100, unclosed + std::string(1, '\0') + kPacketA.substr(endText), 2000), unclosed},
        {"zero byte beyond the window before the closing instruction: the window's part", "photo.tif",
         TiffWith(14000, unclosed + std::string(3000, 'y') + std::string(1, '\0') + kPacketA.substr(endText), 30000),
         (unclosed + std::string(3000, 'y')).substr(0, kHeadWindow - 14000)},
        {"opening text across the window's edge", "photo.tif", TiffWith(kHeadWindow - opening.size() + 1, kPacketA, 20000),
         ""},
        {"packet beyond the window", "photo.tif", TiffWith(16000, kPacketA, 20000), ""},
        {"no packet", "photo.tif", TiffWith(0, "", 3000), ""},
        // The extension alone picks the route: a real TIFF is no JPEG.
        {".tif.jpg takes the JPEG route", "photo.tif.jpg", TiffWith(100, packetAndZero, 2000), ""},
        {"a dot in the folder is no extension", "folder.tif\\photo", TiffWith(100, packetAndZero, 2000), ""},
        {".tiff2 is no TIFF extension", "photo.tiff2", TiffWith(100, packetAndZero, 2000), ""},
    };
}

TEST(Xmp, TiffRouteTakesThePacketFromTheOpeningTextInTheHeadWindow) {
    for (const TiffCase& c : TiffCases()) {
        farimg_test::TempFolder temp;
        std::string name = c.fileName;
        std::size_t slash = name.find('\\');
        if (slash != std::string::npos) CreateDirectoryA(temp.File(name.substr(0, slash)).c_str(), nullptr);
        std::string path = temp.File(name);
        ASSERT_TRUE(farimg_test::WriteFileBytes(path, c.file)) << c.name;
        ExpectTiffPacket(path, c.expected, c.name);
    }
}

struct HasCase {
    const char* name;
    Bytes file;
    int expected;
};

TEST(HasXmp, LooksForTheOpeningTextInTheFirst15000BytesOfAnyFile) {
    const std::string opening = "<?xpacket begin=";
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const HasCase cases[] = {
        {"PNG with a packet", Cat({png, Text("iTXtXML:com.adobe.xmp"), Bytes(5, 0), Text(kPacketA)}), 1},
        {"JPEG with a packet", Cat({Soi(), Segment(kApp1, XmpPayload(kPacketA))}), 1},
        {"packet after the start of scan still counts", Cat({Soi(), extract_test::ScanAndEnd(), Text(kPacketA)}), 1},
        {"opening text ends at byte 15000", TiffWith(15000 - opening.size(), opening, 16000), 1},
        {"opening text across byte 15000", TiffWith(15000 - opening.size() + 1, opening, 16000), 0},
        {"packet id without the opening text", Text("id='W5M0MpCehiHzreSzNTczkc9d' <?xpacket end='w'?>"), 0},
        {"UTF-16 packet", Bytes{0, '<', 0, '?', 0, 'x', 0, 'p'}, 0},
        {"empty file", {}, 0},
    };
    for (const HasCase& c : cases) {
        farimg_test::TempFolder temp;
        std::string path = temp.File("any.png");
        ASSERT_TRUE(farimg_test::WriteFileBytes(path, c.file)) << c.name;
        EXPECT_EQ(c.expected, FARIMG(hasXMP)(path.c_str())) << c.name;
        EXPECT_TRUE(DeleteFileA(path.c_str())) << c.name << ": the file is closed";
    }
    farimg_test::TempFolder temp;
    EXPECT_EQ(0, FARIMG(hasXMP)(temp.File("missing.png").c_str()));
}

// The same walk on bytes in memory, as a fuzzer drives it.
TEST(ScanJpegForXmp, WalksBytesInMemory) {
    const Bytes file = Cat({Soi(), extract_test::App1Exif(), Segment(kApp1, XmpPayload(kPacketB)), extract_test::ScanAndEnd()});
    farimg::ByteSource reader = farimg::MemorySource(file.data(), file.size());
    std::uint8_t out[512];
    std::int32_t count = 0;
    farimg::XmpSink sink{out, sizeof out, &count};
    EXPECT_EQ(farimg::JpegStatus::Ok, farimg::ScanJpegForXmp(reader, sink));
    EXPECT_EQ(kPacketB, std::string(out, out + count));

    // A sink smaller than the packet: cut at its capacity, the walk unchanged.
    reader = farimg::MemorySource(file.data(), file.size());
    count = 0;
    farimg::XmpSink small{out, 10, &count};
    EXPECT_EQ(farimg::JpegStatus::Ok, farimg::ScanJpegForXmp(reader, small));
    EXPECT_EQ(kPacketB.substr(0, 10), std::string(out, out + count));
}

// Peer check: exiftool's packet, from "<?xpacket begin=" through the '>' of its
// closing instruction (exiftool also hands back padding after it).
std::string ThroughClosingInstruction(const std::string& packet) {
    if (packet.compare(0, 16, "<?xpacket begin=") != 0) return "";
    std::size_t closing = packet.rfind("<?xpacket");
    std::size_t end = packet.find('>', closing);
    return end == std::string::npos ? "" : packet.substr(0, end + 1);
}

std::string ReadText(const std::string& path) { return AsText(farimg_test::ReadFileBytes(path)); }

const char* const kCorpusJpegs[] = {
    "exiftool_ExtendedXMP.jpg", "exiftool_MWG.jpg", "exiftool_PhotoMechanic.jpg", "exiftool_XMP_utf16.jpg",
    "hachoir_gps_noxmp.jpg", "hachoir_jpeg.exif.photoshop.jpg", "pillow_hopper_noxmp.jpg",
    "pillow_jpeg_ff00_header.jpg", "pillow_photoshop-200dpi.jpg", "pillow_pil_sample_rgb.jpg",
    "pillow_xmp_no_prefix.jpg", "pillow_xmp_padded.jpg",
};

// A UTF-16 packet (exiftool_XMP_utf16.jpg) holds neither the ASCII id nor the
// ASCII opening text, so the library finds no packet where exiftool finds one.
TEST(XmpPeer, CorpusJpegsGiveExiftoolsPacket) {
    for (const char* name : kCorpusJpegs) {
        std::string peer = ReadText(extract_test::PeerFile(std::string("xmp/") + name + ".xmp"));
        std::string expected = ThroughClosingInstruction(peer);
        XmpResult r = RunXmp(farimg_test::CorpusFile(std::string("xmp-jpeg/") + name));
        EXPECT_EQ(expected.size(), r.packet.size()) << name;
        EXPECT_EQ(expected, AsText(r.packet)) << name;
        EXPECT_EQ("", r.errors) << name;
    }
}

TEST(XmpPeer, JpegsWrittenByExiftoolGiveExiftoolsPacket) {
    for (const char* name : {"title", "exif_then_xmp", "long_description"}) {
        std::string expected = ThroughClosingInstruction(ReadText(extract_test::PeerFile(std::string("xmp-written/") + name + ".xmp")));
        ASSERT_FALSE(expected.empty()) << name << ": exiftool wrote no packet";
        XmpResult r = RunXmp(extract_test::PeerFile(std::string("xmp-written/") + name + ".jpg"));
        EXPECT_EQ(expected, AsText(r.packet)) << name;
    }
}

// TIFFs that ImageMagick wrote and exiftool tagged (tests/extract/peers.py): the
// packet lies right after the tags and the pixels' bytes follow it, without a
// zero byte between them. XMP gives exiftool's packet, byte for byte.
TEST(XmpPeer, TiffsWrittenByExiftoolGiveExiftoolsPacket) {
    struct WrittenTiff {
        const char* name;
        bool crossesWindow;  // the packet begins in the head window and ends beyond it
    };
    for (const WrittenTiff& c : {WrittenTiff{"short", false}, WrittenTiff{"9k", false}, WrittenTiff{"17k", true}}) {
        std::string path = extract_test::PeerFile(std::string("xmp-tiff-written/") + c.name + ".tif");
        std::string file = ReadText(path);
        std::string packet = ReadText(extract_test::PeerFile(std::string("xmp-tiff-written/") + c.name + ".xmp"));
        // The files show what they are written for.
        ASSERT_EQ(0u, packet.find("<?xpacket begin=")) << c.name << ": exiftool wrote no packet";
        std::size_t offset = file.find(packet);
        ASSERT_LT(offset + 16, kHeadWindow) << c.name << ": the packet begins in the head window";
        ASSERT_EQ(c.crossesWindow, offset + packet.size() > kHeadWindow) << c.name;
        ASSERT_LT(offset + packet.size(), file.size()) << c.name;
        ASSERT_NE('\0', file[offset + packet.size()]) << c.name << ": image bytes follow the packet";

        XmpResult r = RunXmp(path);
        EXPECT_EQ(static_cast<int>(packet.size()), r.count) << c.name;
        EXPECT_EQ(packet, AsText(r.packet)) << c.name;
        EXPECT_TRUE(r.zeroAfter) << c.name << ": terminator";
        EXPECT_EQ(1, FARIMG(hasXMP)(path.c_str())) << c.name;
    }
}

// The corpus TIFFs: exiftool's packet where it is wrapped and begins in the head
// window; nothing for a file without a packet, for a packet that begins beyond
// the window, or for one without the "<?xpacket begin=" wrapper.
TEST(XmpPeer, CorpusTiffsGiveExiftoolsPacket) {
    struct CorpusTiff {
        const char* name;
        bool found;
    };
    const CorpusTiff cases[] = {
        {"exiftool_ExifTool_noxmp.tif", false},
        {"pillow_hopper.Lab.tif", true},  // 15,493 bytes from byte 336: crosses the window
        {"pillow_lab.tif", true},         // 15,198 bytes from byte 326: crosses the window
        {"pillow_tiff_16bit_RGBa.tiff", false},      // no wrapper
        {"pillow_tiff_strip_cmyk_jpeg.tif", false},  // begins at byte 24,156
    };
    for (const CorpusTiff& c : cases) {
        std::string file = farimg_test::CorpusFile(std::string("xmp-tiff/") + c.name);
        std::string packet = ReadText(extract_test::PeerFile(std::string("xmp/") + c.name + ".xmp"));
        if (c.found) {
            ASSERT_EQ(0u, packet.find("<?xpacket begin=")) << c.name;
        }
        std::string expected = c.found ? packet : "";
        XmpResult r = RunXmp(file);
        EXPECT_EQ(static_cast<int>(expected.size()), r.count) << c.name;
        EXPECT_EQ(expected, AsText(r.packet)) << c.name;
        EXPECT_EQ(c.found ? 1 : 0, FARIMG(hasXMP)(file.c_str())) << c.name;
    }
}

}  // namespace
