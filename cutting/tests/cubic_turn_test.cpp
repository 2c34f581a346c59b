/*
 * Holds the cubic turn to exact equality with OpenCV. The first test rebuilds cv::remap's cubic
 * result by hand from the weight table, at each sub-pixel position. The second turns one region of
 * a noise scan with both kernels and compares it with the same region of a whole cv::warpAffine.
 * Noise makes neighbouring pixels differ, so a wrong weight or a shifted source pixel shows; the
 * seeds are fixed, so a failure repeats.
 */
#include "cubic_turn.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace sectorin {
namespace {

// The weights must be the library's own to the last unit: one weight off by one changes a pixel now and then.
TEST(CubicWeights, GiveTheLibraryRemapAtEverySubPixelPosition) {
    // OpenCV splits a pixel into 32 steps each way, which gives 1024 positions.
    constexpr int kPositions = cv::INTER_TAB_SIZE * cv::INTER_TAB_SIZE;
    cv::Mat src(64, 64, CV_8UC3);
    cv::Mat xy(1, kPositions, CV_16SC2), alpha(1, kPositions, CV_16UC1);
    cv::RNG rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        rng.fill(src, cv::RNG::UNIFORM, 0, 256);
        if (trial % 3 == 0) src.setTo(cv::Scalar(128, 128, 128), src > 100);  // flat areas with lone peaks
        for (int p = 0; p < kPositions; ++p) {
            // Whole parts run from 1 to 60, so the 4 x 4 neighbourhood spans 0 to 62 at most and
            // the border value never enters the sum.
            xy.at<cv::Vec2s>(0, p) =
                cv::Vec2s(static_cast<short>(rng.uniform(1, 61)), static_cast<short>(rng.uniform(1, 61)));
            // The index holds the row step times 32 plus the column step: 37 is row step 1, column
            // step 5.
            alpha.at<ushort>(0, p) = static_cast<ushort>(p);
        }
        cv::Mat expected;
        cv::remap(src, expected, xy, alpha, cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0));
        for (int p = 0; p < kPositions; ++p) {
            const cv::Vec2s at = xy.at<cv::Vec2s>(0, p);
            const short* w = cubicWeights(p / cv::INTER_TAB_SIZE, p % cv::INTER_TAB_SIZE);
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int r = 0; r < 4; ++r)
                    for (int q = 0; q < 4; ++q)
                        sum += src.at<cv::Vec3b>(at[1] - 1 + r, at[0] - 1 + q)[c] * w[r * 4 + q];
                // The weights are scaled by 2^15, so half of that is added before the shift to
                // round. Cubic weights can be negative, hence the clamp to 0..255.
                ASSERT_EQ(cv::saturate_cast<uchar>((sum + (1 << 14)) >> 15), expected.at<cv::Vec3b>(0, p)[c])
                    << "position " << p << " channel " << c << " trial " << trial;
            }
        }
    }
}

struct RegionCase {
    const char* name;
    double angleDeg;
    cv::Point2f centre;
    cv::Rect region;
};
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }
class CubicTurnRegion : public ::testing::TestWithParam<RegionCase> {};
TEST_P(CubicTurnRegion, BothKernelsGiveTheWholeWarpsPixels) {
    const RegionCase& c = GetParam();
    cv::Mat scan(90, 130, CV_8UC3);
    cv::RNG(5).fill(scan, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat forward = cv::getRotationMatrix2D(c.centre, c.angleDeg, 1.0);
    cv::Mat whole;
    cv::warpAffine(scan, whole, forward, scan.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0));
    for (CubicKernel kernel : {CubicKernel::Best, CubicKernel::Plain}) {
        // The fill colour marks pixels the turn has not written.
        cv::Mat frame(scan.size(), CV_8UC3, cv::Scalar(1, 2, 3));
        turnRegionCubic(scan, warpInverse(forward), frame, c.region, kernel);
        EXPECT_EQ(cv::norm(frame(c.region), whole(c.region), cv::NORM_INF), 0) << (kernel == CubicKernel::Plain);
        // Outside the region the frame is left alone.
        cv::Mat untouched = frame.clone();
        // With the region painted over, any other difference from the fill is a write outside it.
        untouched(c.region).setTo(cv::Scalar(1, 2, 3));
        EXPECT_EQ(
            cv::countNonZero(untouched.reshape(1) != cv::Mat(scan.size(), CV_8UC3, cv::Scalar(1, 2, 3)).reshape(1)), 0);
    }
}
// The last two regions end exactly on the 130 x 90 frame's edge, where a kernel that writes
// several pixels at a time could overrun.
INSTANTIATE_TEST_SUITE_P(Cases, CubicTurnRegion,
                         ::testing::Values(RegionCase{"wholeFrame", 23.7, {64.5f, 44.2f}, {0, 0, 130, 90}},
                                           RegionCase{"inner", -12.25, {60.1f, 40.9f}, {20, 15, 50, 40}},
                                           RegionCase{"rightAndBottomEdges", 71.0, {100.3f, 70.6f}, {90, 60, 40, 30}},
                                           RegionCase{"singleColumn", 45.0, {10.0f, 10.0f}, {129, 0, 1, 90}}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sectorin
