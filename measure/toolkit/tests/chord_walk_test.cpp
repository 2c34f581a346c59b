#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>
#include <sstream>

#include "geometry.h"
#include "literal_chord.h"

namespace {

std::string describe(cv::Point p, double angle) {
    std::ostringstream os;
    os.precision(17);
    os << "P " << p << " angle " << angle;
    return os.str();
}

// Same stopping step on both sides (bit for bit equal t), hence the same segment.
void expectSameChord(const cv::Mat& mask, cv::Point p, double angle) {
    const ChordWalkEnds expectedEnds = literalChordWalkEnds(mask, p, angle);
    const ChordWalkEnds actualEnds = getChordWalkEnds(mask, p, angle);
    ASSERT_EQ(actualEnds.forward, expectedEnds.forward) << describe(p, angle) << " mask " << mask.size();
    ASSERT_EQ(actualEnds.backward, expectedEnds.backward) << describe(p, angle) << " mask " << mask.size();
    const Segment expected = literalChordThroughPoint(mask, p, angle);
    const Segment actual = getChordThroughPoint(mask, p, angle);
    ASSERT_EQ(actual.A, expected.A) << describe(p, angle) << " mask " << mask.size();
    ASSERT_EQ(actual.B, expected.B) << describe(p, angle) << " mask " << mask.size();
}

TEST(ChordWalk, RectangleAndSpecialPoints) {
    cv::Mat m = cv::Mat::zeros(30, 40, CV_8UC1);
    cv::rectangle(m, cv::Rect(10, 5, 10, 20), cv::Scalar(255), cv::FILLED);  // columns 10..19
    const Segment across = getChordThroughPoint(m, {15, 12}, 0);
    EXPECT_EQ(across.A.x, 20);
    EXPECT_EQ(across.B.x, 9);
    EXPECT_EQ(across.getLength(), 11.0);

    const Segment onZero = getChordThroughPoint(m, {2, 2}, 30);
    EXPECT_EQ(onZero.A, cv::Point(2, 2));
    EXPECT_EQ(onZero.B, cv::Point(2, 2));
    const Segment outside = getChordThroughPoint(m, {-3, 50}, 30);
    EXPECT_EQ(outside.A, cv::Point(-3, 50));
    EXPECT_EQ(outside.B, cv::Point(-3, 50));

    // Inside up to the right border: the end is the first column outside the image.
    cv::Mat full(12, 25, CV_8UC1, cv::Scalar(7));  // any non-zero value is inside
    const Segment toBorder = getChordThroughPoint(full, {3, 6}, 0);
    EXPECT_EQ(toBorder.A, cv::Point(25, 6));
    EXPECT_EQ(toBorder.B, cv::Point(-1, 6));
    const Segment empty = getChordThroughPoint(cv::Mat(), {0, 0}, 0);
    EXPECT_EQ(empty.A, cv::Point(0, 0));

    // No direction at all: the walk stops on its first sample, as the literal one does.
    for (double angle : {std::nan(""), HUGE_VAL, -HUGE_VAL}) expectSameChord(m, {15, 12}, angle);
}

TEST(ChordWalk, StepSizesOnAnObliqueRay) {
    // From (20, 20) at 12.529 degrees: c = 0.97618633, s = 0.21693373, and s / c = 0.2222257 is
    // a hair above 2 / 9. So near each lattice point (20 + 9k, 20 + 2k) the ray crosses the row
    // line at t = 2k / s just before the column line at t = 9k / c, and spends that short stretch
    // of t in the pixel across the corner: forward in (19 + 9k, 20 + 2k), backward in
    // (20 - 9k, 19 - 2k). The stretches:
    //   k = 1: [9.219405, 9.219551)    holds 9.2195, a multiple of 0.0005 but of no 0.001
    //   k = 2: [18.438810, 18.439103)  holds 18.439, a multiple of 0.001 but of no 0.002
    //   k = 4: [36.877621, 36.878205)  holds 36.878, a multiple of 0.002 but of no 0.003 or 0.004
    // With those corner pixels the only zero pixels, the forward walk (steps of 0.002) passes
    // k = 2 and stops in k = 4; the backward walk (steps of 0.001) passes k = 1 and stops in k = 2.
    cv::Mat m(40, 80, CV_8UC1, cv::Scalar(255));
    for (const cv::Point zero : {cv::Point(37, 24), cv::Point(55, 28), cv::Point(11, 17), cv::Point(2, 15)})
        m.at<uchar>(zero) = 0;
    const Segment chord = getChordThroughPoint(m, {20, 20}, 12.529);
    EXPECT_EQ(chord.A, cv::Point(55, 28));
    EXPECT_EQ(chord.B, cv::Point(2, 15));
    const ChordWalkEnds ends = getChordWalkEnds(m, {20, 20}, 12.529);
    EXPECT_NEAR(ends.forward, 36.878, 1e-9);
    EXPECT_NEAR(ends.backward, 18.439, 1e-9);
    expectSameChord(m, {20, 20}, 12.529);
}

// Angles as the axis code produces them: exact quarter turns, their one-ulp neighbours, and others.
double randomAngle(std::mt19937& rng) {
    static const double special[] = {0,
                                     90,
                                     180,
                                     270,
                                     45,
                                     90.00000000000001,
                                     180.00000000000003,
                                     89.99999999999999,
                                     270.00000000000006,
                                     -90,
                                     360,
                                     135,
                                     225,
                                     315,
                                     1e-12,
                                     -0.0,
                                     179.99999999999997};
    std::uniform_int_distribution<int> kind(0, 3);
    switch (kind(rng)) {
        case 0:
            return special[std::uniform_int_distribution<int>(0, std::size(special) - 1)(rng)];
        case 1: {  // an angle from a line between two integer points, as the stages compute them
            std::uniform_int_distribution<int> d(-300, 300);
            const Segment s({0, 0}, {d(rng), d(rng)});
            return radiansToDegrees(s.getAngle()) + 90 * std::uniform_int_distribution<int>(0, 3)(rng);
        }
        case 2:  // a hair away from a quarter turn
            return 90 * std::uniform_int_distribution<int>(0, 3)(rng) +
                   std::uniform_real_distribution<double>(-1e-6, 1e-6)(rng);
        default:
            return std::uniform_real_distribution<double>(-400, 400)(rng);
    }
}

cv::Mat randomMask(std::mt19937& rng) {
    std::uniform_int_distribution<int> side(1, 120);
    const int cols = side(rng), rows = side(rng);
    cv::Mat m = cv::Mat::zeros(rows, cols, CV_8UC1);
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:  // all inside: walks end one pixel outside the image
            m.setTo(255);
            break;
        case 1: {
            const cv::Point c(std::uniform_int_distribution<int>(0, cols - 1)(rng),
                              std::uniform_int_distribution<int>(0, rows - 1)(rng));
            cv::ellipse(m, c, cv::Size(side(rng) / 2 + 1, side(rng) / 2 + 1),
                        std::uniform_real_distribution<double>(0, 180)(rng), 0, 360, cv::Scalar(255), cv::FILLED);
            break;
        }
        case 2: {
            std::vector<cv::Point> polygon;
            for (int i = 0; i < 6; ++i) {
                polygon.emplace_back(std::uniform_int_distribution<int>(-10, cols + 10)(rng),
                                     std::uniform_int_distribution<int>(-10, rows + 10)(rng));
            }
            cv::fillPoly(m, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255));
            break;
        }
        case 3:  // speckled: many short runs and holes
            cv::randu(m, 0, 4);
            m = m > 0;
            break;
        case 4: {  // a view into a larger mask: rows are not contiguous
            cv::Mat larger = cv::Mat::zeros(rows + 20, cols + 30, CV_8UC1);
            cv::circle(larger, {(cols + 30) / 2, (rows + 20) / 2}, side(rng) / 2 + 1, cv::Scalar(255), cv::FILLED);
            m = larger(cv::Rect(15, 10, cols, rows));
            break;
        }
        default:
            cv::rectangle(m, cv::Point(cols / 4, rows / 4), cv::Point(cols - 1, rows * 3 / 4), cv::Scalar(255),
                          cv::FILLED);
            break;
    }
    return m;
}

cv::Point randomPoint(std::mt19937& rng, const cv::Mat& m) {
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:  // outside the image, often by one pixel
            return {std::uniform_int_distribution<int>(-2, 1)(rng) * (m.cols + 1) / 2 - 1,
                    std::uniform_int_distribution<int>(-1, m.rows)(rng)};
        case 1:  // on the image border
            return {std::uniform_int_distribution<int>(0, 1)(rng) * (m.cols - 1),
                    std::uniform_int_distribution<int>(0, m.rows - 1)(rng)};
        default:
            return {std::uniform_int_distribution<int>(0, m.cols - 1)(rng),
                    std::uniform_int_distribution<int>(0, m.rows - 1)(rng)};
    }
}

TEST(ChordWalk, FastWalkEqualsTheLiteralWalk) {
    std::mt19937 rng(20261231);
    for (int i = 0; i < 4000; ++i) {
        const cv::Mat m = randomMask(rng);
        const cv::Point p = randomPoint(rng, m);
        expectSameChord(m, p, randomAngle(rng));
        if (HasFatalFailure()) return;
    }
}

TEST(ChordWalk, FastWalkOnAShapeWithHolesAndStripes) {
    // A petal-like ellipse with a hole, an insect bite and thin stripes across it.
    cv::Mat m = cv::Mat::zeros(260, 300, CV_8UC1);
    cv::ellipse(m, {150, 130}, {140, 70}, 10, 0, 360, cv::Scalar(255), cv::FILLED);
    cv::circle(m, {100, 120}, 12, cv::Scalar(0), cv::FILLED);
    cv::circle(m, {260, 150}, 20, cv::Scalar(0), cv::FILLED);
    for (int x = 30; x < 280; x += 37) cv::line(m, {x, 0}, {x + 5, 259}, cv::Scalar(0));
    std::mt19937 rng(7);
    for (int i = 0; i < 600; ++i) {
        expectSameChord(m, randomPoint(rng, m), randomAngle(rng));
        if (HasFatalFailure()) return;
    }
}

TEST(ChordWalk, FastWalkOnLongChords) {
    // Stops thousands of pixels away, where the accumulated t has drifted farthest from k * step.
    std::mt19937 rng(99);
    for (bool wide : {true, false}) {
        cv::Mat strip(wide ? 5 : 4100, wide ? 4100 : 5, CV_8UC1, cv::Scalar(255));
        for (int i = 0; i < 3; ++i) {
            const int at = std::uniform_int_distribution<int>(0, 4099)(rng);
            strip.at<uchar>(wide ? 2 : at, wide ? at : 2) = 0;
        }
        for (double angle : {0.0, 180.00000000000003, 90.00000000000001, 270.0, 0.01, 90.02}) {
            const cv::Point p = wide ? cv::Point(std::uniform_int_distribution<int>(0, 4099)(rng), 2)
                                     : cv::Point(2, std::uniform_int_distribution<int>(0, 4099)(rng));
            expectSameChord(strip, p, angle);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(ChordWalk, FastWalkStopsAtTheWalkLimit) {
    // Long enough that neither walk leaves the mask: both stop at their 10000-pixel limit.
    const cv::Mat wide(3, 20003, CV_8UC1, cv::Scalar(255));
    expectSameChord(wide, {10001, 1}, 0);
    const Segment s = getChordThroughPoint(wide, {10001, 1}, 0);
    EXPECT_EQ(s.A.y, 1);
    EXPECT_GE(s.A.x, 20000);
    EXPECT_LE(s.B.x, 2);
    const cv::Mat tall(20003, 3, CV_8UC1, cv::Scalar(255));
    expectSameChord(tall, {1, 10001}, 90.00000000000001);
}

}  // namespace
