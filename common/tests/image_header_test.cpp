#include "image_header.h"

#include <gtest/gtest.h>

#include <string>

namespace corolane {
namespace {

std::string be16(unsigned v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// A PNG start: signature and the IHDR chunk (the rest of the file does not matter here).
std::string pngHead(unsigned columns, unsigned rows) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(columns) + be32(rows) + "\x08\x02";
}

// A JPEG start: SOI, an APP0 segment, a table segment, then the frame header `sof`.
std::string jpegHead(unsigned sof, unsigned columns, unsigned rows) {
    const std::string app0 = "\xFF\xE0" + be16(16) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
    const std::string table = "\xFF\xC4" + be16(4) + std::string("\0\0", 2);
    const std::string frame = "\xFF" + std::string(1, char(sof)) + be16(11) + "\x08" + be16(rows) + be16(columns) +
                              std::string("\x01\x01\x11\0", 4);
    return std::string("\xFF\xD8", 2) + app0 + table + std::string("\xFF\xFF", 2) + frame;
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    std::optional<ImageDimensions> expected;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class ImageHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeader, GivesTheSizeWithoutDecoding) {
    const HeaderCase& c = GetParam();
    const std::optional<ImageDimensions> got = imageDimensionsFromBytes(c.bytes);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->columns, c.expected->columns);
        EXPECT_EQ(got->rows, c.expected->rows);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageHeader,
    ::testing::Values(HeaderCase{"png", pngHead(10000, 7000), ImageDimensions{10000, 7000}},
                      HeaderCase{"pngBeyond32Bits", pngHead(0xFFFFFFFF, 3), ImageDimensions{0xFFFFFFFF, 3}},
                      HeaderCase{"pngTruncated", pngHead(10, 10).substr(0, 20), std::nullopt},
                      HeaderCase{"baselineJpeg", jpegHead(0xC0, 534, 1146), ImageDimensions{534, 1146}},
                      HeaderCase{"progressiveJpeg", jpegHead(0xC2, 65535, 2), ImageDimensions{65535, 2}},
                      HeaderCase{"jpegTruncatedFrame", jpegHead(0xC0, 5, 5).substr(0, 34), std::nullopt},
                      HeaderCase{"jpegDataBeforeFrame", std::string("\xFF\xD8\xFF\xDA\0\x02", 6), std::nullopt},
                      HeaderCase{"bmpIsLeftToTheLibrary", "BM\x36\x00\x00\x00", std::nullopt},
                      HeaderCase{"empty", "", std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ImageHeader, MissingFileGivesNothing) {
    EXPECT_FALSE(imageDimensionsFromHeader("/nonexistent/petal.jpg").has_value());
}

}  // namespace
}  // namespace corolane
