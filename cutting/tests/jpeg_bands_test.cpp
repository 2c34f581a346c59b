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

// Read back in bands, files of every shape give cv::imread's pixels: the rows kept from each band were
// upsampled from their true neighbours.
class JpegBandsRead : public ::testing::TestWithParam<BandCase> {};
TEST_P(JpegBandsRead, GiveTheLibrarysPixels) {
    const BandCase& c = GetParam();
    test::ScratchDir dir;
    for (int channels : {1, 3})
        for (int kind = 0; kind < 3; ++kind) {
            const std::string path = (dir.path() / "scan.jpg").string();
            ASSERT_TRUE(cv::imwrite(path, picture(c.size, channels, kind)));
            int bands = 0;
            const cv::Mat read = readJpegColour(path, c.bands, &bands);
            const cv::Mat expected = cv::imread(path, cv::IMREAD_COLOR);
            ASSERT_EQ(read.size(), expected.size());
            ASSERT_EQ(read.type(), CV_8UC3);
            EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0) << channels << " channels, picture " << kind;
            // Bands keep at least four rows of blocks (8 pixels high for grey, 16 for colour).
            const int units = (c.size.height + (channels == 1 ? 7 : 15)) / (channels == 1 ? 8 : 16);
            EXPECT_EQ(bands > 1, units >= 8 && c.bands >= 2) << channels << " channels";
        }
}
INSTANTIATE_TEST_SUITE_P(Cases, JpegBandsRead,
                         ::testing::Values(BandCase{"twoBands", {64, 128}, 2}, BandCase{"lastBandShort", {97, 161}, 5},
                                           BandCase{"oddSizes", {301, 203}, 3}, BandCase{"manyBands", {120, 330}, 50},
                                           BandCase{"oneColumn", {1, 200}, 4}, BandCase{"tooFewRows", {50, 40}, 4}),
                         [](const auto& i) { return std::string(i.param.name); });

// An Exif orientation other than upright, progressive coding, restart markers, another format, no file or
// a folder: the library reads them itself.
TEST(JpegRead, LeavesOtherFilesToTheLibrary) {
    test::ScratchDir dir;
    const cv::Mat image = picture({120, 200}, 3, 2);
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", image, jpeg));
    // An Exif segment (big-endian TIFF) with one entry: the orientation.
    const auto withOrientation = [&](uchar value) {
        std::vector<uchar> exif = {0xFF, 0xE1, 0, 34,   'E', 'x', 'i', 'f', 0, 0, 'M', 'M',   0, 42, 0, 0, 0, 8,
                                   0,    1,    1, 0x12, 0,   3,   0,   0,   0, 1, 0,   value, 0, 0,  0, 0, 0, 0};
        std::vector<uchar> bytes(jpeg.begin(), jpeg.begin() + 2);
        bytes.insert(bytes.end(), exif.begin(), exif.end());
        bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
        return bytes;
    };
    const auto write = [&](const std::string& name, const std::vector<uchar>& bytes) {
        std::ofstream((dir.path() / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir.path() / name).string();
    };
    std::vector<uchar> progressive, restarts, png;
    ASSERT_TRUE(cv::imencode(".jpg", image, progressive, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    ASSERT_TRUE(cv::imencode(".jpg", image, restarts, {cv::IMWRITE_JPEG_RST_INTERVAL, 2}));
    ASSERT_TRUE(cv::imencode(".png", image, png));
    const struct {
        std::string path;
        int bands;
    } cases[] = {{write("upright.jpg", withOrientation(1)), 3},
                 {write("turned.jpg", withOrientation(6)), 1},
                 {write("progressive.jpg", progressive), 1},
                 {write("restarts.jpg", restarts), 1},
                 {write("picture.jpg", png), 1},
                 {(dir.path() / "missing.jpg").string(), 1},
                 {dir.path().string(), 1}};
    for (const auto& c : cases) {
        int bands = 0;
        const cv::Mat read = readJpegColour(c.path, 3, &bands);
        const cv::Mat expected = cv::imread(c.path, cv::IMREAD_COLOR);
        EXPECT_EQ(bands, c.bands) << c.path;
        ASSERT_EQ(read.size(), expected.size()) << c.path;
        if (!read.empty()) {
            EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0) << c.path;
        }
    }
    EXPECT_EQ(cv::imread(cases[1].path, cv::IMREAD_COLOR).size(), cv::Size(200, 120));  // the library turns it
}

}  // namespace
}  // namespace sectorin
