#include "helper_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helper_fixtures.h"

namespace {

int filesIn(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
    return n;
}

TEST(HelperIo, ReplacesAnAnswerWhole) {
    helpers_test::ScratchDir dir("io_replace");
    ASSERT_TRUE(helpers::writeTextAtomically(dir.file("result.txt"), std::string(500, 'x')));
    ASSERT_TRUE(helpers::writeTextAtomically(dir.file("result.txt"), "short\n"));
    std::string text;
    ASSERT_TRUE(helpers::readText(dir.file("result.txt"), text));
    EXPECT_EQ(text, "short\n");
    EXPECT_EQ(filesIn(dir.path()), 1);  // no temporary file left beside it
}

TEST(HelperIo, AFailedWriteLeavesNothing) {
    helpers_test::ScratchDir dir("io_fail");
    EXPECT_FALSE(helpers::writeTextAtomically(dir.file("missing/result.txt"), "x"));
    EXPECT_FALSE(helpers::writeImageAtomically(dir.file("empty.jpg"), cv::Mat()));
    EXPECT_FALSE(helpers::writeImageAtomically(dir.file("unknown.format"), cv::Mat(4, 4, CV_8UC1, cv::Scalar(1))));
    EXPECT_EQ(filesIn(dir.path()), 0);
    ASSERT_TRUE(helpers::writeImageAtomically(dir.file("mask.jpg"), cv::Mat(4, 4, CV_8UC1, cv::Scalar(255))));
    EXPECT_EQ(filesIn(dir.path()), 1);
}

}  // namespace
