/*
 * Checks what the header reader makes of image files drawn in code: their size in pixels, their
 * dots per inch and the warning for an unknown resolution. Two parameterised suites hand a byte
 * string to the reader and compare its answer with the one stored in the case, where an empty
 * optional means that no answer may be given. The plain tests cover what such a table does not:
 * reading from a path, a pixel count too large for its type, and the rounding of a stated density.
 */
#include "image_header.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "drawn_headers.h"

namespace corolane {
namespace {

using namespace drawn;

// The name becomes the last part of the test's name, so it must be unique in its table and made of
// letters and digits. An empty `expected` means the reader must refuse the bytes.
struct HeaderCase {
    const char* name;
    std::string bytes;
    std::optional<ImageDimensions> expected;
};

// Google Test finds this by argument-dependent lookup and shows the case's name in a failure
// instead of a dump of the struct's memory.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// The instantiated cases are registered as Cases/ImageHeaderSize, so the plain tests below can use
// the same name as a suite of their own.
class ImageHeaderSize : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeaderSize, IsReadWithoutDecoding) {
    const HeaderCase& c = GetParam();
    const std::optional<ImageDimensions> got = imageDimensionsFromBytes(c.bytes);
    // Fatal on purpose: past this line both optionals are filled or both empty, so testing `got`
    // is enough before either is dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->columns, c.expected->columns);
        EXPECT_EQ(got->rows, c.expected->rows);
    }
}

// The longest segment JPEG allows: its 16-bit length counts its own two bytes, and 65533 + 2 =
// 65535. With the marker it takes 65537 bytes of the file.
const std::string kLongComment = segment(0xFE, std::string(65533, 'c'));

// The truncated cases cut inside the fields that matter. The PNG's 20 bytes end after the columns
// (8 signature, 8 chunk length and type, 4 columns), and the JPEG's 10 bytes end halfway through
// the columns of the frame header. Others sit at a limit: a lossless WebP stores each side less
// one in 14 bits, so 16384 is its largest, and a BigTIFF side beyond the signed 64-bit range is
// held at that range's maximum. A negative BMP height gives the row count without its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageHeaderSize,
    ::testing::Values(
        HeaderCase{"png", png(10000, 7000), ImageDimensions{10000, 7000}},
        HeaderCase{"pngBeyond32Bits", png(0xFFFFFFFF, 3), ImageDimensions{0xFFFFFFFF, 3}},
        HeaderCase{"pngZeroWide", png(0, 3), std::nullopt},
        HeaderCase{"pngTruncated", png(10, 10).substr(0, 20), std::nullopt},
        HeaderCase{"baselineJpeg", jpeg(jfif(1, 300) + segment(0xC4, bytes("\0\0", 2)), 534, 1146),
                   ImageDimensions{534, 1146}},
        HeaderCase{"progressiveJpeg", jpeg(jfif(0, 1), 65535, 2, 0xC2), ImageDimensions{65535, 2}},
        HeaderCase{"arithmeticJpeg", jpeg("", 40, 30, 0xC9), ImageDimensions{40, 30}},
        // 17 comments of 64 KiB: the frame header lies beyond the first MiB.
        HeaderCase{"jpegAfterLongComments",
                   jpeg(
                       [] {
                           std::string s;
                           // The comments alone take 17 * 65537 = 1,114,129 bytes, more than the
                           // 1,048,576 of one MiB. The segments between them use markers 0xE2 to
                           // 0xEB in turn, so none is taken for the JFIF (0xE0) or Exif (0xE1)
                           // segment.
                           for (int k = 0; k < 17; ++k)
                               s += kLongComment + segment(0xE2 + k % 10, std::string(100, 'a'));
                           return s;
                       }(),
                       8000, 8000),
                   ImageDimensions{8000, 8000}},
        HeaderCase{"jpegStrayByteAfterApp0", jpeg(jfif(1, 300) + "x", 8000, 8000), ImageDimensions{8000, 8000}},
        HeaderCase{"jpegFillBytesAndStuffedZero", jpeg(jfif(1, 300) + bytes("\xFF\xFF\xFF\x00zz\xFF\xFF", 8), 7, 9),
                   ImageDimensions{7, 9}},
        HeaderCase{"jpegRowsGivenLater", jpeg("", 100, 0), std::nullopt},
        HeaderCase{"jpegTruncatedFrame", jpeg("", 5, 5).substr(0, 10), std::nullopt},
        HeaderCase{"jpegDataBeforeFrame", bytes("\xFF\xD8\xFF\xDA\0\x02", 6), std::nullopt},
        HeaderCase{"jpegSegmentPastTheEnd", bytes("\xFF\xD8", 2) + segment(0xFE, "abc").substr(0, 4), std::nullopt},
        HeaderCase{"tiffLittleEndian", tiff(true, {{256, 4, 18000}, {257, 3, 17000}}), ImageDimensions{18000, 17000}},
        HeaderCase{"tiffBigEndian", tiff(false, {{256, 3, 640}, {257, 4, 480}}), ImageDimensions{640, 480}},
        HeaderCase{"tiffWithoutRows", tiff(true, {{256, 4, 640}}), std::nullopt},
        HeaderCase{"tiffDirectoryPastTheEnd", tiff(true, {{256, 4, 640}, {257, 4, 480}}).substr(0, 12), std::nullopt},
        HeaderCase{"bigTiff", bigTiff(30000, 20000), ImageDimensions{30000, 20000}},
        HeaderCase{"bigTiffSideBeyond63Bits", bigTiff(0xFFFFFFFFFFFFFFFFull, 2),
                   ImageDimensions{std::numeric_limits<std::int64_t>::max(), 2}},
        HeaderCase{"webpLossy", webpLossy(16383, 200), ImageDimensions{16383, 200}},
        HeaderCase{"webpLossless", webpLossless(16384, 3), ImageDimensions{16384, 3}},
        HeaderCase{"webpExtended", webpExtended(18000, 18000), ImageDimensions{18000, 18000}},
        HeaderCase{"webpOtherChunk", riff("ALPH", std::string(20, 'a')), std::nullopt},
        HeaderCase{"bmp", bmp(40, 8000, 6000), ImageDimensions{8000, 6000}},
        HeaderCase{"bmpTopRowFirst", bmp(124, 30, -20), ImageDimensions{30, 20}},
        HeaderCase{"bmpOs2", bmp(12, 300, 200), ImageDimensions{300, 200}},
        HeaderCase{"bmpTruncated", "BM\x36\x00\x00\x00", std::nullopt},
        HeaderCase{"pgm", "P5\n# scanner\n 6400  4800\n255\n", ImageDimensions{6400, 4800}},
        HeaderCase{"pbmWithoutRows", "P4\n6400", std::nullopt},
        HeaderCase{"pam", "P7\nWIDTH 227\nHEIGHT 149\nDEPTH 3\nMAXVAL 255\nENDHDR\n", ImageDimensions{227, 149}},
        HeaderCase{"gif", "GIF89a\x10\0\x10\0", std::nullopt}, HeaderCase{"text", "not an image at all", std::nullopt},
        HeaderCase{"empty", "", std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ImageHeaderSize, PixelCountNeverOverflows) {
    // The true product is 2^64 - 250 * 2^32 + 249. Wrapped into a signed 64-bit number it would be
    // -1,073,741,823,751, which would pass under any upper limit on pixels, so the count must stop
    // at the maximum instead.
    const std::optional<ImageDimensions> huge = imageDimensionsFromBytes(png(4294967295u, 4294967047u));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->pixels(), std::numeric_limits<std::int64_t>::max());
    // The outer parentheses are needed: the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ((ImageDimensions{18000, 18000}.pixels()), 324000000);
    EXPECT_EQ((ImageDimensions{0, 5}.pixels()), 0);
}

// Owns one file under /tmp for the length of a test. Don't copy it: the first copy destroyed would
// remove the file under the other.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string& content) {
        // A writable array, because mkstemp puts the chosen name over the X's; the path is
        // therefore taken after the call.
        char tmpl[] = "/tmp/image_header_test-XXXXXX";
        const int fd = ::mkstemp(tmpl);
        ::close(fd);
        path = tmpl;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // it, so a reader opened afterwards finds the whole content.
        std::ofstream(path, std::ios::binary) << content;
    }
    ~ScratchFile() { std::remove(path.c_str()); }
};

// Read from a file in blocks: the frame header 1.1 MiB into it, and blocks that end inside a segment.
TEST(ImageHeaderSize, FromAFileWhereverTheFrameHeaderLies) {
    std::string comments;
    for (int k = 0; k < 18; ++k) comments += kLongComment;
    // The frame header starts at byte 1,179,687: 2 for SOI, 18 for JFIF, 18 * 65537 for the
    // comments and 1 for the stray byte.
    const ScratchFile far(jpeg(jfif(2, 472) + comments + "?", 8000, 8000));
    const std::optional<ImageHeader> h = readImageHeader(far.path);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size.columns, 8000);
    EXPECT_EQ(h->size.rows, 8000);
    // 472 per centimetre is 1198.88 per inch, which the reader reports as the 1200 it was rounded
    // from.
    EXPECT_EQ(h->dotsPerInch, 1200.0);
    EXPECT_FALSE(imageDimensionsFromHeader("/nonexistent/petal.jpg").has_value());
}

// A folder or a pipe is no image file: nothing is read from it, and a pipe does not block the reader.
TEST(ImageHeaderSize, OnlyRegularFilesAreRead) {
    // Used for its unique name, from which the pipe's path is made.
    const ScratchFile file("");
    const std::string pipe = file.path + ".pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Nobody opens the pipe for writing, so an ordinary blocking open for reading would hang the
    // test here.
    EXPECT_FALSE(readImageHeader(pipe).has_value());
    std::remove(pipe.c_str());
    EXPECT_FALSE(readImageHeader("/tmp").has_value());
}

// An empty `dpi` means the file states no usable resolution.
struct ResolutionCase {
    const char* name;
    std::string bytes;
    std::optional<double> dpi;
};

void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }

class ImageHeaderResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ImageHeaderResolution, InDotsPerInch) {
    const ResolutionCase& c = GetParam();
    // Exact comparison of doubles works because the reader is expected to return whole numbers
    // here, not the raw products of a unit conversion.
    EXPECT_EQ(dotsPerInchFromBytes(c.bytes), c.dpi);
}

// In the TIFF entries, tag 282 is the horizontal resolution and 296 its unit: 1 for none, 2 for
// inches, 3 for centimetres, with inches assumed when it is absent. A usable JFIF density wins
// over Exif; an aspect ratio or a zero leaves the choice to Exif. PNG counts per metre: 47244 *
// 0.0254 = 1199.9976, read as 1200.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageHeaderResolution,
    ::testing::Values(
        ResolutionCase{"jfifPerInch", jpeg(jfif(1, 300), 10, 10), 300.0},
        // 1200 dpi is 472.44 dots per centimetre, stored as 472: 1198.88 dpi.
        ResolutionCase{"jfifPerCentimetre", jpeg(jfif(2, 472), 10, 10), 1200.0},
        ResolutionCase{"jfifPerCentimetre300", jpeg(jfif(2, 118), 10, 10), 300.0},
        ResolutionCase{"jfifAspectOnlyThenExif", jpeg(jfif(0, 1) + exif(true, {{282, 5, 1200}, {296, 3, 2}}), 10, 10),
                       1200.0},
        ResolutionCase{"jfifZeroThenExif", jpeg(jfif(1, 0) + exif(true, {{282, 5, 600}}), 10, 10), 600.0},
        ResolutionCase{"jfifBeforeExif", jpeg(jfif(1, 300) + exif(true, {{282, 5, 1200}}), 10, 10), 300.0},
        ResolutionCase{"exifBigEndianCentimetres", jpeg(exif(false, {{296, 3, 3}, {282, 5, 472}}), 10, 10), 1200.0},
        ResolutionCase{"exifLittleEndianInchesByDefault", jpeg(exif(true, {{282, 5, 2400}}), 10, 10), 2400.0},
        ResolutionCase{"exifRational", jpeg(exif(true, {{282, 5, 3001, 10}}), 10, 10), 300.0},
        ResolutionCase{"exifNoUnit", jpeg(exif(true, {{282, 5, 300}, {296, 3, 1}}), 10, 10), std::nullopt},
        ResolutionCase{"exifBelowOneDpi", jpeg(exif(true, {{282, 5, 1, 3}}), 10, 10), std::nullopt},
        ResolutionCase{"exifZeroDenominator", jpeg(exif(true, {{282, 5, 1200, 0}}), 10, 10), std::nullopt},
        ResolutionCase{"jpegWithoutDensity", jpeg("", 10, 10), std::nullopt},
        ResolutionCase{"pngPerMetre", png(10, 10, pHYs(47244, 1)), 1200.0},
        ResolutionCase{"pngAspectOnly", png(10, 10, pHYs(47244, 0)), std::nullopt},
        ResolutionCase{"pngAfterOtherChunks", png(10, 10, pngChunk("gAMA", "abcd") + pHYs(3937, 1)), 100.0},
        ResolutionCase{"pngWithoutDensity", png(10, 10), std::nullopt},
        ResolutionCase{"tiffOwnResolution", tiff(false, {{256, 4, 10}, {257, 4, 10}, {282, 5, 1200}}), 1200.0},
        ResolutionCase{"notAnImage", "x", std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

// A whole number stays as stated, so 1199 is kept, while 472 * 2.54 = 1198.88 goes to 1200 and 28
// * 2.54 = 71.12 to 71. A value near no whole number, 50.3, passes unchanged. Below 1, NaN and
// infinity (the overflowing 1e300 * 1e300) give nothing.
TEST(ImageHeaderResolution, WholeDotsPerInch) {
    const struct {
        double stated;
        std::optional<double> dpi;
    } cases[] = {{1200, 1200},
                 {1199, 1199},
                 {472 * 2.54, 1200},
                 {47244 * 0.0254, 1200},
                 {118 * 2.54, 300},
                 {236 * 2.54, 600},
                 {72, 72},
                 {28 * 2.54, 71},
                 {50.3, 50.3},
                 {1, 1},
                 {0.99, std::nullopt},
                 {0, std::nullopt},
                 {-300, std::nullopt},
                 {std::nan(""), std::nullopt},
                 {1e300 * 1e300, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(wholeDotsPerInch(c.stated), c.dpi) << c.stated;
}

TEST(ImageHeaderResolution, WarningOnlyForAnUnknownResolution) {
    // The two escapes are the UTF-8 bytes of one accented letter, and the second ends where it
    // should because the following s is no hexadecimal digit.
    const std::string unknown = "Attention : ce scan ne donne pas sa r\xC3\xA9solution ; les mesures en mm supposent 1200 ppp";
    EXPECT_EQ(resolutionWarning(std::nullopt), unknown);
    EXPECT_EQ(resolutionWarning(wholeDotsPerInch(0.4)), unknown);
    EXPECT_EQ(resolutionWarning(dotsPerInchFromBytes(drawn::jpeg(drawn::jfif(0, 1), 10, 10))), unknown);
    // Only a missing resolution warns: a known one other than 1200 must stay silent too.
    for (double known : {1200.0, 300.0, 600.0, 2400.0, 72.0}) EXPECT_EQ(resolutionWarning(known), "") << known;
    EXPECT_EQ(resolutionWarning(wholeDotsPerInch(472 * 2.54)), "");
}

}  // namespace
}  // namespace corolane
