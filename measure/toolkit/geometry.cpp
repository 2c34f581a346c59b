#include "geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <locale>
#include <opencv2/imgproc.hpp>
#include <sstream>

int truncToInt(double v) {
    // Written so that NaN fails the first test and lands on INT_MIN.
    if (!(v > -2147483649.0)) return INT_MIN;
    if (!(v < 2147483648.0)) return INT_MAX;
    return static_cast<int>(v);
}

Line::Line(cv::Point a, cv::Point b) : A(a), B(b) {
    if (a.x == b.x) {
        vertical = true;
        verticalX = a.x;
        return;
    }
    slope =
        (static_cast<double>(a.y) - static_cast<double>(b.y)) / (static_cast<double>(a.x) - static_cast<double>(b.x));
    y0 = static_cast<double>(a.y) - slope * static_cast<double>(a.x);
}

double Line::getAngle() const { return vertical ? kHalfPi : std::atan(slope); }

double Line::getSlope() const { return vertical ? kVerticalSlope : slope; }

double Line::getY0() const { return y0; }

cv::Point Line::intersect(const Line& other) const {
    if (other.vertical && vertical) return noPoint();
    if (other.vertical) {
        const int x = other.verticalX;
        return cv::Point(x, truncToInt(x * slope + y0));
    }
    if (vertical) {
        const int x = verticalX;
        return cv::Point(x, truncToInt(x * other.slope + other.y0));
    }
    if (slope == other.slope) return noPoint();
    const double xd = (y0 - other.y0) / (other.slope - slope);
    return cv::Point(truncToInt(xd), truncToInt(slope * xd + y0));
}

Segment::Segment() : A(noPoint()), B(noPoint()) {}

Segment::Segment(cv::Point a, cv::Point b) : A(a), B(b) {}

Line Segment::toLine() const { return Line(A, B); }

double Segment::getAngle() const { return toLine().getAngle(); }

double Segment::getLength() const { return distance(A, B); }

void Segment::print(std::ostream& out) const {
    const Line line(A, B);
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "A : Point( x = " << A.x << " , y = " << A.y << " ), B : Point( x = " << B.x << ", y = " << B.y
       << " ), Slope : " << line.getSlope() << ", y0 =" << line.getY0();
    out << os.str() << std::endl;
}

cv::Mat Segment::drawOnBlank(cv::Size size) const {
    cv::Mat blank = cv::Mat::zeros(size, CV_8UC1);
    cv::line(blank, A, B, cv::Scalar(255), 1, cv::LINE_8);
    return blank;
}

std::vector<cv::Point> Segment::getAllPoints(cv::Size size) const {
    std::vector<cv::Point> points;
    if (A.x == B.x) {
        const int step = A.y <= B.y ? 1 : -1;
        points.reserve(static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(B.y) - A.y)) + 1);
        for (int y = A.y;; y += step) {
            points.emplace_back(A.x, y);
            if (y == B.y) break;
        }
        return points;
    }
    // The same rasterisation cv::line uses (left to right, clipped to the image), without
    // drawing a full-size image per edge.
    cv::LineIterator it(size, A, B, 8, true);
    points.reserve(static_cast<std::size_t>(it.count));
    for (int i = 0; i < it.count; ++i, ++it) points.push_back(it.pos());
    // Walking left to right visits the rows of each column toward the right end; walking
    // back from the right end therefore visits them toward B when A is the right end.
    if (A.x > B.x) std::reverse(points.begin(), points.end());
    return points;
}

double distance(cv::Point p, cv::Point q) {
    // 64-bit differences: no overflow for any pair of 32-bit coordinates.
    const double dx = static_cast<double>(static_cast<std::int64_t>(p.x) - q.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(p.y) - q.y);
    return std::hypot(dx, dy);
}

double degreesToRadians(double degrees) { return degrees * kPi / 180; }

double radiansToDegrees(double radians) { return radians * 180 / kPi; }

Segment segmentAroundPoint(cv::Point c, double angle, double length) {
    const double dx = std::cos(angle) * length * 0.5;
    const double dy = std::sin(angle) * length * 0.5;
    return Segment(cv::Point(truncToInt(c.x - dx), truncToInt(c.y - dy)),
                   cv::Point(truncToInt(c.x + dx), truncToInt(c.y + dy)));
}

namespace {

inline bool insideMask(const cv::Mat& mask, int x, int y) {
    return x >= 0 && x <= mask.cols - 1 && y >= 0 && y <= mask.rows - 1 && mask.ptr<uchar>(y)[x] != 0;
}

}  // namespace

Segment getChordThroughPoint(const cv::Mat& mask, cv::Point p, double angleDeg) {
    const double r = degreesToRadians(angleDeg);
    const double c = std::cos(r);
    const double s = std::sin(r);
    double t = 0;
    do {
        if (!insideMask(mask, truncToInt(c * t + p.x), truncToInt(s * t + p.y))) break;
        t += kChordForwardStep;
    } while (t < kChordWalkLimit);
    const cv::Point a(truncToInt(c * t + p.x), truncToInt(s * t + p.y));
    t = 0;
    do {
        if (!insideMask(mask, truncToInt(p.x - c * t), truncToInt(p.y - s * t))) break;
        t += kChordBackwardStep;
    } while (t < kChordWalkLimit);
    const cv::Point b(truncToInt(p.x - c * t), truncToInt(p.y - s * t));
    return Segment(a, b);
}
