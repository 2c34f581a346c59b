#pragma once
// Plane geometry in pixel space: segments, lines, distances, angles and the chord of a
// mask through a point. x is the column, y the row (growing downward); every computed
// coordinate becomes a point by truncation toward zero.

#include <iostream>
#include <limits>
#include <opencv2/core.hpp>
#include <vector>

constexpr double kPi = 3.14159265359;          // the value the measures are defined with
constexpr double kHalfPi = 1.570796326795;     // angle of a vertical line
constexpr double kVerticalSlope = 10000000.0;  // slope shown for a vertical line
constexpr double kChordForwardStep = 0.002;    // pixel
constexpr double kChordBackwardStep = 0.001;   // pixel
constexpr double kChordWalkLimit = 10000.0;    // pixel, on either side

/// The "no point" value (-1, -1): parallel lines, segments not yet found, missing keypoints.
inline cv::Point noPoint() { return cv::Point(-1, -1); }
inline bool isNoPoint(cv::Point p) { return p.x == -1 && p.y == -1; }

/// Truncation toward zero (12.9 gives 12, -0.4 gives 0). Values beyond the int range clamp to
/// INT_MIN or INT_MAX and NaN gives INT_MIN, where a plain cast would be undefined.
inline int truncToInt(double v) {
    // Written so that NaN fails the first test.
    if (!(v > -2147483649.0)) return std::numeric_limits<int>::min();
    if (!(v < 2147483648.0)) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

/// The straight line through two points; built once, never changed.
class Line {
public:
    Line(cv::Point a, cv::Point b);

    /// Radians: kHalfPi for a vertical line, else atan(slope) in (-pi/2, pi/2).
    double getAngle() const;
    /// kVerticalSlope for a vertical line, else dy/dx.
    double getSlope() const;
    /// Ordinate at x = 0; 0 for a vertical line.
    double getY0() const;
    /// Intersection of the unbounded lines, truncated; noPoint() for parallel or identical lines.
    cv::Point intersect(const Line& other) const;

    int verticalX = 0;
    cv::Point A, B;
    double slope = 0;
    double y0 = 0;
    bool vertical = false;
};

/// A segment from A to B; default-built, both ends are noPoint().
struct Segment {
    Segment();
    Segment(cv::Point a, cv::Point b);

    Line toLine() const;
    double getAngle() const;   ///< radians, the angle of its line (no direction)
    double getLength() const;  ///< pixels, distance(A, B)
    /// "A : Point( x = 1 , y = 2 ), B : Point( x = 1, y = 8 ), Slope : 1e+07, y0 =0" and a line end.
    void print(std::ostream& out = std::cout) const;
    /// New 8-bit single-channel image of `size`, 0 everywhere but the 8-connected line A-B at 255.
    cv::Mat drawOnBlank(cv::Size size) const;
    /// The pixels of the 8-connected line A-B: for a vertical segment from A.y to B.y; otherwise
    /// column by column from A.x toward B.x, rows from A.y toward B.y in each column.
    /// Both ends must lie inside `size`.
    std::vector<cv::Point> getAllPoints(cv::Size size) const;

    cv::Point A;
    cv::Point B;
};

/// Euclidean distance in pixels, with std::hypot.
double distance(cv::Point p, cv::Point q);
/// d * kPi / 180, multiplied first.
double degreesToRadians(double degrees);
/// r * 180 / kPi, multiplied first.
double radiansToDegrees(double radians);
/// Segment of `length` centred on c along `angle` (radians); each end truncated on its own.
Segment segmentAroundPoint(cv::Point c, double angle, double length);
/// Chord of the non-zero pixels of `mask` (8-bit, one channel) through p along `angleDeg`
/// degrees: A is the first sample outside the shape in the direction, B the first against it
/// (one pixel beyond the shape, or outside the image); A = B = p when p is outside.
/// Exactly the result of the literal walk (t += 0.002 forward, t += 0.001 backward, from 0).
Segment getChordThroughPoint(const cv::Mat& mask, cv::Point p, double angleDeg);

/// The accumulated t at which each walk of getChordThroughPoint stops (0 when p is outside;
/// the first t at or beyond kChordWalkLimit when the walk runs into its limit).
struct ChordWalkEnds {
    double forward = 0;
    double backward = 0;
};
ChordWalkEnds getChordWalkEnds(const cv::Mat& mask, cv::Point p, double angleDeg);
