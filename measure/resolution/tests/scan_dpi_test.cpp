#include "scan_dpi.h"

#include <gtest/gtest.h>

#include "drawn_headers.h"

#include <optional>
#include <string>

namespace {

using corolane::storedDpiFromBytes;
using namespace corolane::drawn;

struct StoredCase {
    const char* name;
    std::string bytes;
    std::optional<int> dpi;
};

class StoredDpi : public ::testing::TestWithParam<StoredCase> {};
TEST_P(StoredDpi, WholeDpiOfTheSharedReading) { EXPECT_EQ(storedDpiFromBytes(GetParam().bytes), GetParam().dpi); }

// 472 per cm is 1198,9 dpi and 236 per cm 599,4 dpi: the usual resolutions they stand for. EXIF and
// PNG are read as well, the same reading as the window's and the batch's.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDpi,
    ::testing::Values(StoredCase{"PerInch", jpeg(jfif(1, 600), 10, 10), 600},
                      StoredCase{"PerCentimetre1200", jpeg(jfif(2, 472), 10, 10), 1200},
                      StoredCase{"PerCentimetre600", jpeg(jfif(2, 236), 10, 10), 600},
                      StoredCase{"OddResolutionKept", jpeg(jfif(1, 72), 10, 10), 72},
                      StoredCase{"ExifOnly", jpeg(exif(true, {{282, 5, 600}}), 10, 10), 600},
                      StoredCase{"PngPerMetre", png(10, 10, pHYs(23622, 1)), 600},
                      StoredCase{"AspectOnly", jpeg(jfif(0, 1), 10, 10), std::nullopt},
                      StoredCase{"ZeroDensity", jpeg(jfif(1, 0), 10, 10), std::nullopt},
                      StoredCase{"Truncated", jpeg(jfif(1, 600), 10, 10).substr(0, 15), std::nullopt},
                      StoredCase{"NoImage", std::string("not an image at all"), std::nullopt}),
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
