/*
 * Exercises the text and image helpers on real files, with a scratch folder for each test. The
 * write tests count the files left in that folder, so they see a stray temporary file as well as a
 * missing answer. The read test puts images of known size on disk and moves the pixel limit around
 * that size.
 */
#include "helper_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "drawn_headers.h"
#include "helper_fixtures.h"

namespace {

// Adds each entry's yes or no as 1 or 0. Subfolders are neither counted nor entered, and the
// folder must exist, since this iterator throws otherwise.
int filesIn(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
    return n;
}

TEST(HelperIo, ReplacesAnAnswerWhole) {
    helpers_test::ScratchDir dir("io_replace");
    // The first text is much longer than the second: overwriting in place without truncating would
    // leave 494 of the 500 letters behind the new 6 characters.
    ASSERT_TRUE(helpers::writeTextAtomically(dir.file("result.txt"), std::string(500, 'x')));
    ASSERT_TRUE(helpers::writeTextAtomically(dir.file("result.txt"), "short\n"));
    std::string text;
    ASSERT_TRUE(helpers::readText(dir.file("result.txt"), text));
    EXPECT_EQ(text, "short\n");
    EXPECT_EQ(filesIn(dir.path()), 1);  // no temporary file left beside it
}

TEST(HelperIo, AFailedWriteLeavesNothing) {
    helpers_test::ScratchDir dir("io_fail");
    // The folder "missing" is never created, so the file has nowhere to go.
    EXPECT_FALSE(helpers::writeTextAtomically(dir.file("missing/result.txt"), "x"));
    EXPECT_FALSE(helpers::writeImageAtomically(dir.file("empty.jpg"), cv::Mat()));
    // The image itself is valid here; it is the extension that names no image format.
    EXPECT_FALSE(helpers::writeImageAtomically(dir.file("unknown.format"), cv::Mat(4, 4, CV_8UC1, cv::Scalar(1))));
    EXPECT_EQ(filesIn(dir.path()), 0);
    ASSERT_TRUE(helpers::writeImageAtomically(dir.file("mask.jpg"), cv::Mat(4, 4, CV_8UC1, cv::Scalar(255))));
    EXPECT_EQ(filesIn(dir.path()), 1);
}

}  // namespace

namespace {

// Decoded only when the header is read and within the limit: a Sun raster file, which the library would
// decode, has no header read here, and a 30000 by 30000 PNG header is refused before its pixels.
TEST(HelperIo, ReadsOnlyImagesWhoseHeaderIsWithinTheLimit) {
    helpers_test::ScratchDir dir("io_read");
    const cv::Mat image(30, 40, CV_8UC3, cv::Scalar(10, 20, 30));
    ASSERT_TRUE(cv::imwrite(dir.file("small.png"), image));
    ASSERT_TRUE(cv::imwrite(dir.file("small.ras"), image));
    ASSERT_TRUE(helpers::writeTextAtomically(dir.file("huge.png"), corolane::drawn::png(30000, 30000)));
    EXPECT_EQ(helpers::readImageWithin(dir.file("small.png"), cv::IMREAD_COLOR).size(), image.size());
    // 40 by 30 is 1200 pixels, so a limit of 1200 still admits the image and 1199 refuses it.
    EXPECT_EQ(helpers::readImageWithin(dir.file("small.png"), cv::IMREAD_COLOR, 1200).size(), image.size());
    EXPECT_TRUE(helpers::readImageWithin(dir.file("small.png"), cv::IMREAD_COLOR, 1199).empty());
    EXPECT_TRUE(helpers::readImageWithin(dir.file("small.ras"), cv::IMREAD_COLOR).empty());
    EXPECT_TRUE(helpers::readImageWithin(dir.file("huge.png"), cv::IMREAD_COLOR).empty());
    EXPECT_TRUE(helpers::readImageWithin(dir.file("missing.png"), cv::IMREAD_COLOR).empty());
}

}  // namespace
