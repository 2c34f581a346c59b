#include "axis_width.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "contours.h"
#include "scratch_dir.h"

using namespace petales;

namespace {

cv::Mat maskWith(cv::Size size, std::initializer_list<cv::Rect> boxes) {
    cv::Mat m = cv::Mat::zeros(size, CV_8UC1);
    for (const cv::Rect& b : boxes) cv::rectangle(m, b, cv::Scalar(255), cv::FILLED);
    return m;
}

}  // namespace

TEST(NearestOutlinePoint, FirstOfEqualsAndStartDistance) {
    const std::vector<cv::Point> outline = {{0, 0}, {10, 0}, {5, 5}, {5, 1}};
    const OutlinePoint tie = nearestOutlinePoint({{0, 0}, {10, 0}, {5, 5}}, {5, 0}, 2000000.0);
    EXPECT_EQ(tie.index, 0);
    EXPECT_EQ(tie.point, cv::Point(0, 0));
    EXPECT_EQ(nearestOutlinePoint(outline, {5, 0}, 2000000.0).index, 3);
    // Nothing nearer than the start distance, and an empty outline: index -1 at (0, 0).
    const OutlinePoint none = nearestOutlinePoint(outline, {500, 500}, 10);
    EXPECT_EQ(none.index, -1);
    EXPECT_EQ(none.point, cv::Point(0, 0));
    EXPECT_EQ(nearestOutlinePoint({}, {1, 1}, 2000000.0).index, -1);
}

TEST(WidestChord, VerticalAxisGivesHorizontalChordsNearestTheBaseWins) {
    // Columns 10..29, rows 10..69: every row has the same chord. The chord direction of a
    // vertical axis is 180.00000000000003 degrees, whose tiny sine moves the forward end one
    // row up: A one column left of the shape and a row higher, B one column right of it.
    const cv::Mat mask = maskWith({60, 80}, {{10, 10, 20, 60}});
    const Segment s = widestChord(mask, {20, 69}, {20, 10});
    EXPECT_EQ(s.A, cv::Point(9, 68));
    EXPECT_EQ(s.B, cv::Point(30, 69));
    EXPECT_DOUBLE_EQ(s.getLength(), std::hypot(21.0, 1.0));
}

TEST(WidestChord, HorizontalAxisGivesVerticalChords) {
    // Rows 20..39; a taller part at columns 40..44 (rows 10..49) is the widest.
    const cv::Mat mask = maskWith({80, 60}, {{5, 20, 70, 20}, {40, 10, 5, 40}});
    const Segment s = widestChord(mask, {5, 30}, {74, 30});
    EXPECT_EQ(std::min(s.A.y, s.B.y), 9);
    EXPECT_EQ(std::max(s.A.y, s.B.y), 50);
    EXPECT_GE(std::min(s.A.x, s.B.x), 39);
    EXPECT_LE(std::max(s.A.x, s.B.x), 44);
}

TEST(WidestChord, WalksFromTheBaseTowardAnApexBelowAndLeft) {
    // A diagonal band from (50, 10) down-left to (10, 50), wide only around its middle.
    cv::Mat mask = cv::Mat::zeros(70, 70, CV_8UC1);
    cv::line(mask, {50, 10}, {10, 50}, cv::Scalar(255), 5);
    cv::circle(mask, {30, 30}, 15, cv::Scalar(255), cv::FILLED);
    const Segment s = widestChord(mask, {50, 10}, {10, 50});
    EXPECT_GT(s.getLength(), 28);
    EXPECT_NEAR((s.A.x + s.B.x) / 2.0, 30, 2);
    EXPECT_NEAR((s.A.y + s.B.y) / 2.0, 30, 2);
}

TEST(WidestChord, SamplesEveryWholePixelBelowTheAxisLength) {
    // A wedge that grows to the right: the widest chord is the last one sampled.
    cv::Mat mask = cv::Mat::zeros(80, 80, CV_8UC1);
    const std::vector<cv::Point> wedge = {{0, 30}, {60, 0}, {60, 79}};
    cv::fillConvexPoly(mask, wedge, cv::Scalar(255));
    const auto lastSample = [](cv::Point base, cv::Point apex, int t) {
        const Segment axis(base, apex);
        const double theta = axis.getAngle();
        const double cx = std::abs(std::cos(theta)), sy = -std::abs(std::sin(theta));  // apex right and below
        return cv::Point(truncToInt(cx * t + base.x), truncToInt(base.y - sy * t));
    };
    struct Case {
        cv::Point apex;
        int lastT;
    };
    // 10 columns and 3 rows: length 10.44, t = 0..10; 10 columns in the same row: t = 0..9.
    for (const Case& c : {Case{{30, 33}, 10}, Case{{30, 30}, 9}}) {
        const cv::Point base(20, 30);
        const double chordAngle = radiansToDegrees(Segment(base, c.apex).getAngle() + kHalfPi);
        const Segment want = getChordThroughPoint(mask, lastSample(base, c.apex, c.lastT), chordAngle);
        const Segment got = widestChord(mask, base, c.apex);
        EXPECT_EQ(got.A, want.A) << c.apex;
        EXPECT_EQ(got.B, want.B) << c.apex;
    }
}

TEST(WidestChord, AxisOfNoLengthMeasuresNothing) {
    const cv::Mat mask = maskWith({40, 40}, {{5, 5, 30, 30}});
    const Segment s = widestChord(mask, {20, 20}, {20, 20});
    EXPECT_TRUE(isNoPoint(s.A));
    EXPECT_TRUE(isNoPoint(s.B));
    EXPECT_EQ(s.getLength(), 0);
}

TEST(FarthestPair, EqualsTheMaximumOverAllPairs) {
    cv::RNG rng(3);
    for (int round = 0; round < 40; ++round) {
        std::vector<cv::Point> points;
        const int n = rng.uniform(2, 60);
        for (int i = 0; i < n; ++i) points.emplace_back(rng.uniform(0, 30), rng.uniform(0, round % 2 ? 3 : 300));
        if (round % 5 == 0) points.push_back(points.front());  // repeats
        double brute = 0;
        for (const cv::Point& p : points)
            for (const cv::Point& q : points) brute = std::max(brute, distance(p, q));
        EXPECT_EQ(farthestPairDistance(points), brute) << round;
    }
    EXPECT_EQ(farthestPairDistance({}), 0);
    EXPECT_EQ(farthestPairDistance({{4, 4}}), 0);
    EXPECT_EQ(farthestPairDistance({{4, 4}, {4, 4}}), 0);
    EXPECT_EQ(farthestPairDistance({{0, 0}, {5, 0}, {10, 0}}), 10);  // collinear
}

TEST(MeasureClaw, RectangleClawIsItsDiagonal) {
    ScratchDir dir;
    std::ostringstream out, err;
    const Workspace ws{dir.path(), out, err};
    const cv::Mat input(100, 100, CV_8UC3, cv::Scalar(30, 30, 30));
    // Columns 40..59, rows 30..79. The outline loses its first point (the top-left corner),
    // the other diagonal stays: from (59, 30) to (40, 79).
    const auto claw = measureClaw(ws, input, maskWith({100, 100}, {{40, 30, 20, 50}}));
    ASSERT_TRUE(claw.has_value());
    EXPECT_DOUBLE_EQ(claw->clawLength, std::hypot(19.0, 49.0));
    EXPECT_TRUE(dir.has("cntOnglet.jpg"));
}

TEST(MeasureClaw, OnePointOutlineHasLengthZero) {
    ScratchDir dir;
    std::ostringstream out, err;
    const Workspace ws{dir.path(), out, err};
    // A claw in the image corner: of its outline only (11, 11) lies more than 10 pixels
    // inside every border.
    const auto claw = measureClaw(ws, cv::Mat(60, 60, CV_8UC3, cv::Scalar(0)), maskWith({60, 60}, {{0, 0, 12, 12}}));
    ASSERT_TRUE(claw.has_value());
    EXPECT_TRUE(claw->clawPoints.empty());
    EXPECT_EQ(claw->clawLength, 0);
    EXPECT_NE(out.str().find(kDrawWarning), std::string::npos);
    EXPECT_TRUE(dir.has("cntOnglet.jpg"));
}

TEST(MeasureClaw, EmptyClawEndsWithTheMessageAndNoImage) {
    ScratchDir dir;
    std::ostringstream out, err;
    const Workspace ws{dir.path(), out, err};
    EXPECT_FALSE(measureClaw(ws, cv::Mat(60, 60, CV_8UC3, cv::Scalar(0)), cv::Mat::zeros(60, 60, CV_8UC1)));
    EXPECT_EQ(out.str(), std::string("contour2.size()=0\ncontour.size()=0\n") + kEmptyContourMessage + "\n");
    EXPECT_FALSE(dir.has("cntOnglet.jpg"));
}
