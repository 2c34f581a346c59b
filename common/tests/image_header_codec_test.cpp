// The header reader against the image library's own encoders and decoder: what it reads from the
// header is the size cv::imread gives, for every format the library writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "image_header.h"

namespace corolane {
namespace {

TEST(ImageHeaderCodec, EverySizeTheEncodersWriteIsRead) {
    const cv::Size sizes[] = {{1, 1}, {17, 5}, {640, 481}, {3000, 7}};
    const std::string formats[] = {".jpg", ".png", ".tiff", ".webp", ".bmp", ".pgm", ".ppm", ".pam"};
    for (const std::string& ext : formats)
        for (const cv::Size size : sizes) {
            const cv::Mat image(size, ext == ".pgm" ? CV_8UC1 : CV_8UC3, cv::Scalar::all(90));
            std::vector<uchar> bytes;
            ASSERT_TRUE(cv::imencode(ext, image, bytes)) << ext;
            const std::optional<ImageDimensions> got =
                imageDimensionsFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            ASSERT_TRUE(got) << ext << " " << size;
            EXPECT_EQ(got->columns, size.width) << ext;
            EXPECT_EQ(got->rows, size.height) << ext;
        }
}

// The real scans: the size the decoder gives, and the resolution the file states (JFIF, per inch, for
// those that give one; a JFIF aspect ratio alone says nothing).
TEST(ImageHeaderCodec, RealScansWhenTheSamplesArePresent) {
    const std::filesystem::path samples = SAMPLES_DIR;
    if (!std::filesystem::is_directory(samples / "real")) GTEST_SKIP() << "no samples at " << samples;
    const struct {
        const char* file;
        std::optional<double> dpi;
    } cases[] = {{"real/grapevine_example_leaf.jpg", 300.0},
                 {"real/leafarea_A2.jpeg", 100.0},
                 {"real/pliman_mult_leaves.jpg", std::nullopt},
                 {"derived/leafarea_A2_inv.jpg", std::nullopt}};
    for (const auto& c : cases) {
        const std::filesystem::path path = samples / c.file;
        const cv::Mat decoded = cv::imread(path.string(), cv::IMREAD_COLOR);
        const std::optional<ImageHeader> h = readImageHeader(path);
        ASSERT_TRUE(h) << c.file;
        EXPECT_EQ(h->size.columns, decoded.cols) << c.file;
        EXPECT_EQ(h->size.rows, decoded.rows) << c.file;
        EXPECT_EQ(h->dotsPerInch, c.dpi) << c.file;
    }
}

}  // namespace
}  // namespace corolane
