#include "scan_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace scan_synth {
namespace {

// Outer outlines of what a cut counts as petal: grey above 50.
std::size_t brightRegions(const cv::Mat& image) {
    cv::Mat grey, mask;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, mask, 50, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(mask, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    return outlines.size();
}

petal_synth::PetalSpec small(std::uint64_t seed) {
    petal_synth::PetalSpec s = petal_synth::presetSpec(petal_synth::BladeShape::Elliptic);
    s.bladeLengthMm = 6;
    s.widthMm = 3;
    s.seed = seed;
    return s;
}

// Pressed 2 pixels into each other the two petals are one region; moved 6 pixels back, two.
TEST(ScanSynth, TouchingPlaceJoinsTheTwoPetals) {
    for (const cv::Point2d direction : {cv::Point2d(1, 0), cv::Point2d(0.3, 1), cv::Point2d(-1, -1)}) {
        ScanLayout layout;
        layout.size = {1200, 1200};
        layout.pureBlack = true;
        layout.petals.push_back({small(1), 20, {450, 450}});
        for (const int press : {2, -6}) {
            layout.petals.resize(1);
            layout.petals.push_back({small(2), 100, touchingPlace(layout.petals[0], small(2), 100, direction, press)});
            EXPECT_EQ(brightRegions(drawScan(layout).image), press > 0 ? 1u : 2u) << direction << " " << press;
        }
    }
}

// Each edge petal's pixels start `gap` pixels from its edge: its rim pixels of less than half a pixel's
// petal may come one nearer. Beyond the rims the scan is exactly black.
TEST(ScanSynth, BlackEdgePetalsLieTheirGapFromTheEdge) {
    for (const int gap : {0, 6}) {
        const DrawnScan d = drawScan(blackEdgeLayout(gap));
        cv::Mat grey, lit;
        cv::cvtColor(d.image, grey, cv::COLOR_BGR2GRAY);
        lit = grey > 0;
        const cv::Rect all = cv::boundingRect(lit);
        const int right = d.image.cols - all.br().x, bottom = d.image.rows - all.br().y;
        for (const int measured : {all.x, all.y, right, bottom}) {
            EXPECT_LE(measured, gap) << gap;
            EXPECT_GE(measured, std::max(0, gap - 3)) << gap;  // the rim: two pixels
        }
        const cv::Rect petal = cv::boundingRect(grey > 127);
        for (const int measured : {petal.x, petal.y, d.image.cols - petal.br().x, d.image.rows - petal.br().y})
            EXPECT_NEAR(measured, gap, 1) << gap;
    }
}

// Turned by 30 degrees, a 1400 by 1000 scan needs 1400 cos 30 + 1000 sin 30 = 1712,4 by
// 1400 sin 30 + 1000 cos 30 = 1566,0 pixels; its corners are black.
TEST(ScanSynth, TurnedScanGrowsAndHasBlackCorners) {
    const DrawnScan d = drawScan(turnedStripLayout(30));
    EXPECT_NEAR(d.image.cols, 1712.4, 1.0);
    EXPECT_NEAR(d.image.rows, 1566.0, 1.0);
    for (const cv::Point corner : {cv::Point(0, 0), cv::Point(d.image.cols - 1, 0), cv::Point(0, d.image.rows - 1),
                                   cv::Point(d.image.cols - 1, d.image.rows - 1)})
        EXPECT_EQ(d.image.at<cv::Vec3b>(corner), cv::Vec3b(0, 0, 0)) << corner;
    // The strip's centre, turned with the scan, is still on the strip.
    ASSERT_EQ(d.stripCentres.size(), 1u);
    const cv::Point c(cvRound(d.stripCentres[0].x), cvRound(d.stripCentres[0].y));
    EXPECT_GT(d.image.at<cv::Vec3b>(c)[0], 90);
}

// The JFIF segment holds unit and density as asked, or is left out; the pixels are the library's.
TEST(ScanSynth, JpegStatesTheResolutionAsAsked) {
    cv::Mat image(40, 60, CV_8UC3, cv::Scalar(10, 120, 200));
    std::vector<unsigned char> plain;
    ASSERT_TRUE(cv::imencode(".jpg", image, plain));
    const cv::Mat expected = cv::imdecode(plain, cv::IMREAD_COLOR);
    const struct {
        Resolution resolution;
        int unit, density;
    } cases[] = {{{DensityUnit::Dpi, 1200}, 1, 1200},
                 {{DensityUnit::Dpcm, 472}, 2, 472},
                 {{DensityUnit::Aspect, 0}, 0, 1},
                 {{DensityUnit::Dpi, 0}, 1, 0}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = encodeJpeg(image, c.resolution);
        ASSERT_GT(bytes.size(), 20u);
        EXPECT_EQ(bytes[13], c.unit);
        EXPECT_EQ(bytes[14] << 8 | bytes[15], c.density);
        EXPECT_EQ(bytes[16] << 8 | bytes[17], c.density);
        EXPECT_EQ(cv::norm(cv::imdecode(bytes, cv::IMREAD_COLOR), expected, cv::NORM_INF), 0);
    }
    const std::vector<unsigned char> bare = encodeJpeg(image, {DensityUnit::None, 0});
    ASSERT_GT(bare.size(), 4u);
    EXPECT_EQ(bare.size(), plain.size() - 18);  // the 2 marker bytes and the 16 of the segment
    EXPECT_FALSE(bare[2] == 0xFF && bare[3] == 0xE0);
    EXPECT_EQ(cv::norm(cv::imdecode(bare, cv::IMREAD_COLOR), expected, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace scan_synth
