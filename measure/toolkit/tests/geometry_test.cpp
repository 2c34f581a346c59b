/*
 * Checks line, segment and angle helpers against tables of exact expected values. Doubles are
 * compared with EXPECT_EQ, so a changed constant or a reordered formula can fail here even when
 * the numeric difference is tiny. Truncation toward zero is tested first because the same rule
 * decides the integer coordinates expected from the intersections and from the segments built
 * around a point.
 */
#include "geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

// Values whose truncation does not fit an int saturate, since converting them directly is
// undefined in C++. 2147483647.9 still truncates to INT_MAX, 2147483648.0 is clamped to it, and
// NaN is pinned to INT_MIN.
TEST(Geometry, TruncToIntTowardZeroAndGuarded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = {
        {12.9, 12},
        {-0.4, 0},
        {-0.999999, 0},
        {-1.0, -1},
        {-1.5, -1},
        {0.0, 0},
        {-0.0, 0},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e300, INT_MAX},
        {inf, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {-inf, INT_MIN},
        {nan, INT_MIN},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(truncToInt(v), expected) << v;
}

// Two points with equal x, coincident ones included, make a vertical line: its slope is a large
// finite number, y0 is 0 and verticalX carries the position. For a sloped line verticalX stays 0,
// so it means something only when vertical is true.
TEST(Geometry, LineFromTwoPoints) {
    const Line vertical({5, 2}, {5, 9});
    EXPECT_TRUE(vertical.vertical);
    EXPECT_EQ(vertical.verticalX, 5);
    EXPECT_EQ(vertical.getAngle(), 1.570796326795);
    EXPECT_EQ(vertical.getSlope(), 10000000.0);
    EXPECT_EQ(vertical.getY0(), 0.0);

    const Line sloped({0, 0}, {10, 5});
    EXPECT_FALSE(sloped.vertical);
    EXPECT_EQ(sloped.verticalX, 0);
    EXPECT_EQ(sloped.getSlope(), 0.5);
    EXPECT_EQ(sloped.getY0(), 0.0);
    EXPECT_EQ(sloped.getAngle(), std::atan(0.5));
    EXPECT_EQ(Line({10, 5}, {0, 0}).getAngle(), sloped.getAngle());  // direction, not orientation

    const Line degenerate({3, 4}, {3, 4});
    EXPECT_TRUE(degenerate.vertical);
    EXPECT_EQ(degenerate.verticalX, 3);

    // The slope is (1 - 3) / (5 - 2) = -2/3, and y0 is 3 + 4/3, about 4.33.
    const Line other({2, 3}, {5, 1});
    EXPECT_EQ(other.getSlope(), -2.0 / 3.0);
    EXPECT_EQ(other.getY0(), 3.0 - (-2.0 / 3.0) * 2.0);
    EXPECT_EQ(Segment({0, 0}, {0, 7}).getAngle(), 1.570796326795);
}

// Parallel, identical and paired vertical lines have no single crossing and yield noPoint(). With
// one vertical line, x comes from it and y from the other: slope 2 and y0 1 at x = 4 give 9,
// whichever line receives the call.
TEST(Geometry, LineIntersections) {
    struct Case {
        const char* name;
        Line l1, l2;
        cv::Point expected;
    };
    const Case cases[] = {
        {"parallel", Line({0, 0}, {10, 5}), Line({0, 3}, {10, 8}), noPoint()},
        {"same line", Line({0, 0}, {10, 5}), Line({0, 0}, {10, 5}), noPoint()},
        {"two verticals", Line({4, 0}, {4, 9}), Line({7, 0}, {7, 1}), noPoint()},
        {"same vertical", Line({4, 0}, {4, 9}), Line({4, 0}, {4, 9}), noPoint()},
        {"vertical receives", Line({4, 0}, {4, 50}), Line({0, 1}, {10, 21}), {4, 9}},
        {"vertical argument", Line({0, 1}, {10, 21}), Line({4, 0}, {4, 50}), {4, 9}},
        // Exact crossing at (2.7, -3.9): both coordinates truncated toward zero.
        {"truncated", Line({0, 0}, {27, -39}), Line({-3, 0}, {16, -13}), {2, -3}},
        {"perpendicular", Line({0, 0}, {10, 10}), Line({0, 10}, {10, 0}), {5, 5}},
        // Crossing at x = -0.5: truncates to 0, not to -1.
        {"near zero", Line({0, 4}, {1, 6}), Line({0, 3}, {2, 3}), {0, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.l1.intersect(c.l2), c.expected) << c.name;
}

TEST(Geometry, DistanceAndAngles) {
    EXPECT_EQ(distance({0, 0}, {3, 4}), 5.0);
    EXPECT_EQ(distance({3, 4}, {0, 0}), 5.0);
    EXPECT_EQ(distance({-1, -1}, {-1, -1}), 0.0);
    EXPECT_EQ(distance({1, 1}, {2, 3}), std::hypot(1.0, 2.0));
    EXPECT_EQ(distance({INT_MIN, 0}, {INT_MAX, 0}), 4294967295.0);  // no overflow of the difference
    EXPECT_EQ(Segment({1, 1}, {4, 5}).getLength(), 5.0);

    // The expected values carry the rounding of the conversion: 180 degrees gives a number
    // slightly above pi, so a more precise pi would change these results.
    EXPECT_EQ(degreesToRadians(180), 3.1415926535900005);
    EXPECT_EQ(radiansToDegrees(1.570796326795), 90.00000000000001);
    EXPECT_EQ(degreesToRadians(0), 0.0);
}

// Half the length goes to each side: A is the centre minus half * (cos, sin), B the centre plus
// it, and then both are truncated. At length 1000 the lean is only about 5e-11, yet B's x falls
// just below 100 and truncates to 99, while A's lies just above and stays 100.
TEST(Geometry, SegmentAroundPoint) {
    struct Case {
        cv::Point c;
        double angle, length;
        cv::Point a, b;
    };
    const Case cases[] = {
        {{100, 100}, 0, 20, {90, 100}, {110, 100}},
        // cos(1.570796326795) is about -1e-13: the "vertical" segment leans by one column.
        {{100, 100}, 1.570796326795, 1000, {100, -400}, {99, 600}},
        {{0, 0}, 0, 1.8, {0, 0}, {0, 0}},            // -0.9 and 0.9 both truncate to 0
        {{5, 5}, 3.14159265359, 4, {7, 5}, {3, 4}},  // sin of this pi is about -2e-13
    };
    for (const Case& c : cases) {
        const Segment s = segmentAroundPoint(c.c, c.angle, c.length);
        EXPECT_EQ(s.A, c.a) << c.c << " " << c.angle;
        EXPECT_EQ(s.B, c.b) << c.c << " " << c.angle;
    }
    const Segment none;
    EXPECT_TRUE(isNoPoint(none.A));
    EXPECT_TRUE(isNoPoint(none.B));
}

// A default segment has both ends at (-1, -1), so it prints like a vertical line. Slope and y0
// show six significant digits.
TEST(Geometry, PrintLine) {
    const std::pair<Segment, const char*> cases[] = {
        {Segment({1, 2}, {1, 8}), "A : Point( x = 1 , y = 2 ), B : Point( x = 1, y = 8 ), Slope : 1e+07, y0 =0\n"},
        {Segment({0, 0}, {10, 5}), "A : Point( x = 0 , y = 0 ), B : Point( x = 10, y = 5 ), Slope : 0.5, y0 =0\n"},
        {Segment({2, 3}, {5, 1}),
         "A : Point( x = 2 , y = 3 ), B : Point( x = 5, y = 1 ), Slope : -0.666667, y0 =4.33333\n"},
        {Segment(), "A : Point( x = -1 , y = -1 ), B : Point( x = -1, y = -1 ), Slope : 1e+07, y0 =0\n"},
    };
    for (const auto& [segment, expected] : cases) {
        std::ostringstream out;
        out.precision(2);  // the caller's stream settings must not leak into the line
        out.setf(std::ios::fixed);
        segment.print(out);
        EXPECT_EQ(out.str(), expected);
    }
}

}  // namespace
