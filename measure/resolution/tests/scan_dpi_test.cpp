#include "scan_dpi.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using corolane::storedDpiFromBytes;

// The first 18 bytes of a JFIF file: unit 0 (aspect only), 1 (per inch) or 2 (per centimetre).
std::string jfifHead(unsigned unit, unsigned x, unsigned y) {
    std::string s = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01", 13);
    s += char(unit);
    for (unsigned d : {x, y}) s += char(d >> 8), s += char(d & 0xFF);
    return s;
}

struct StoredCase {
    const char* name;
    std::string bytes;
    std::optional<int> dpi;
};

class StoredDpi : public ::testing::TestWithParam<StoredCase> {};
TEST_P(StoredDpi, ReadsTheJfifDensity) { EXPECT_EQ(storedDpiFromBytes(GetParam().bytes), GetParam().dpi); }

// 472 per cm is 1198,9 dpi and 236 per cm 599,4 dpi: the usual resolutions they stand for.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDpi,
    ::testing::Values(StoredCase{"PerInch", jfifHead(1, 600, 600), 600}, StoredCase{"PerInch1200", jfifHead(1, 1200, 1200), 1200},
                      StoredCase{"PerCentimetre1200", jfifHead(2, 472, 472), 1200},
                      StoredCase{"PerCentimetre600", jfifHead(2, 236, 236), 600},
                      StoredCase{"PerCentimetre300", jfifHead(2, 118, 118), 300},
                      StoredCase{"OddResolutionKept", jfifHead(1, 72, 72), 72},
                      StoredCase{"AspectOnly", jfifHead(0, 1, 1), std::nullopt},
                      StoredCase{"ZeroDensity", jfifHead(1, 0, 0), std::nullopt},
                      StoredCase{"AxesDiffer", jfifHead(1, 600, 1200), std::nullopt},
                      StoredCase{"UnknownUnit", jfifHead(3, 600, 600), std::nullopt},
                      StoredCase{"Truncated", jfifHead(1, 600, 600).substr(0, 15), std::nullopt},
                      StoredCase{"NoJpeg", std::string("\x89PNG\r\n\x1a\n0000000000", 18), std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ParseDpi, TakesWholeNumbersInTheRangeOnly) {
    EXPECT_EQ(corolane::parseDpi("600"), 600);
    EXPECT_EQ(corolane::parseDpi("50"), 50);
    EXPECT_EQ(corolane::parseDpi("9600"), 9600);
    for (const char* bad : {"", "0", "-600", "+600", "49", "9601", "600.0", "6e2", " 600", "abc", "99999999999"})
        EXPECT_EQ(corolane::parseDpi(bad), std::nullopt) << bad;
}

// At 1200 dpi every size is the method's own value; elsewhere lengths go with dpi / 1200, areas
// with its square, whole pixels rounded half away from zero (2,5 at 300 dpi is 3) and never 0.
TEST(SizesAtDpi, ScaleLengthsAndAreasFromTwelveHundred) {
    EXPECT_EQ(corolane::lengthAtDpi(5.0, 1200), 5.0);
    EXPECT_EQ(corolane::areaAtDpi(10000.0, 1200), 10000.0);
    EXPECT_EQ(corolane::millimetresPerPixel(1200), 25.4 / 1200);
    EXPECT_DOUBLE_EQ(corolane::lengthAtDpi(5.0, 600), 2.5);
    EXPECT_DOUBLE_EQ(corolane::lengthAtDpi(450.0, 2400), 900.0);
    EXPECT_DOUBLE_EQ(corolane::areaAtDpi(10000.0, 600), 2500.0);
    EXPECT_DOUBLE_EQ(corolane::areaAtDpi(10000.0, 2400), 40000.0);
    EXPECT_EQ(corolane::wholePixelsAtDpi(10, 600), 5);
    EXPECT_EQ(corolane::wholePixelsAtDpi(10, 300), 3);
    EXPECT_EQ(corolane::wholePixelsAtDpi(10, 2400), 20);
    EXPECT_EQ(corolane::wholePixelsAtDpi(10, 50), 1);
    EXPECT_DOUBLE_EQ(corolane::millimetresPerPixel(600), 25.4 / 600);
}

}  // namespace
