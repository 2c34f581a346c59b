#include "jpeg_bands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "fixtures.h"

namespace sectorin {
namespace {

std::vector<uchar> plainJpeg(const cv::Mat& image) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", image, bytes));
    return bytes;
}

// Noise codes many 0xFF bytes and long blocks; flat halves of black and white make the DC jump by the most
// at a band's first block; a soft picture is what scans and drawings look like.
cv::Mat picture(cv::Size size, int channels, int kind) {
    cv::Mat image(size, CV_8UC(channels), cv::Scalar::all(30));
    cv::RNG rng(11);
    if (kind == 0) rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    if (kind == 1) image.rowRange(size.height / 2, size.height).setTo(cv::Scalar::all(255));
    if (kind == 1) image.colRange(0, size.width / 3).setTo(cv::Scalar::all(0));
    if (kind == 2) {
        cv::ellipse(image, cv::RotatedRect(cv::Point2f(size) * 0.5f, cv::Size2f(size) * 0.8f, 30),
                    cv::Scalar(180, 220, 40), cv::FILLED);
        cv::line(image, {0, 0}, {size.width, size.height}, cv::Scalar(0, 0, 255), 3);
        cv::GaussianBlur(image, image, {5, 5}, 0);
    }
    return image;
}

struct BandCase {
    const char* name;
    cv::Size size;
    int bands;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }
class JpegBands : public ::testing::TestWithParam<BandCase> {};
TEST_P(JpegBands, GiveTheLibrarysBytes) {
    const BandCase& c = GetParam();
    for (int channels : {1, 3})
        for (int kind = 0; kind < 3; ++kind) {
            const cv::Mat image = picture(c.size, channels, kind);
            std::vector<uchar> banded;
            const int joined = encodeJpeg(image, banded, c.bands);
            // Grey is coded in rows of 8 pixels, colour in rows of 16.
            const int units = (c.size.height + (channels == 1 ? 7 : 15)) / (channels == 1 ? 8 : 16);
            if (units >= 2)
                EXPECT_GT(joined, 1) << channels << " channels";
            else
                EXPECT_EQ(joined, 1) << channels << " channels";
            EXPECT_TRUE(banded == plainJpeg(image)) << channels << " channels, picture " << kind;
        }
}
INSTANTIATE_TEST_SUITE_P(Cases, JpegBands,
                         ::testing::Values(BandCase{"twoBands", {64, 64}, 2}, BandCase{"lastBandOneRow", {97, 161}, 5},
                                           BandCase{"oddSizes", {301, 203}, 3},
                                           BandCase{"moreBandsThanRows", {40, 35}, 50},
                                           BandCase{"oneColumn", {1, 120}, 4},
                                           BandCase{"tooFewRowsForTwo", {50, 8}, 4}),
                         [](const auto& i) { return std::string(i.param.name); });

// A scan-sized image takes the bands of its own accord, and the file is the library's.
TEST(WriteJpeg, LargeImageIsTheLibrarysFile) {
    const cv::Mat image = picture({1700, 1300}, 3, 2);
    test::ScratchDir dir;
    const std::string path = (dir.path() / "large.jpg").string();
    std::vector<uchar> bytes;
    EXPECT_GT(encodeJpeg(image, bytes), 1);
    ASSERT_TRUE(writeJpeg(path, image));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uchar> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(file == plainJpeg(image));
    EXPECT_FALSE(writeJpeg((dir.path() / "no/such/folder.jpg").string(), image));
}

}  // namespace
}  // namespace sectorin
