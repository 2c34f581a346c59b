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

// The walk's t is a sum of repeated additions, not k * step. Within one binade every addition
// rounds the same way, so the sums split into a few dozen arithmetic runs, and the exact t of any
// step is one multiplication and one addition away. Each run is checked against the real
// additions while the table is built, so the formula is exact by construction, not by argument.
class StepClock {
public:
    explicit StepClock(double step) : step_(step) {
        runs_.push_back({0, 0.0, step});
        double previous = 0;
        std::int64_t k = 0;
        while (previous < kChordWalkLimit) {
            const double t = previous + step;
            ++k;
            if (runValue(runs_.back(), k) != t) {
                runs_.push_back({k - 1, previous, t - previous});
                // Neighbouring sums differ exactly (Sterbenz); should that ever fail, the fast
                // walk is switched off rather than risk a wrong step.
                if (runValue(runs_.back(), k) != t) exact_ = false;
            }
            previous = t;
        }
        limitStep_ = k;
        runs_.push_back({k + 1, previous, 0});  // sentinel: no query goes past the limit step
    }

    double step() const { return step_; }
    /// False if the runs could not reproduce every sum; callers then walk literally.
    bool exact() const { return exact_; }

    /// First step whose t is at or beyond the walk limit; the walk never samples it.
    std::int64_t limitStep() const { return limitStep_; }

    /// The accumulated t of step k, 0 <= k <= limitStep(). `hint` caches the last run used.
    double at(std::int64_t k, std::size_t& hint) const {
        if (!(runs_[hint].k0 <= k && k < runs_[hint + 1].k0)) {
            const auto it = std::upper_bound(runs_.begin(), runs_.end() - 1, k,
                                             [](std::int64_t key, const Run& r) { return key < r.k0; });
            hint = static_cast<std::size_t>(it - runs_.begin()) - 1;
        }
        return runValue(runs_[hint], k);
    }

private:
    struct Run {
        std::int64_t k0;  // first step of the run
        double t0;        // its accumulated t
        double dt;        // the constant increment within the run
    };
    static double runValue(const Run& r, std::int64_t k) { return r.t0 + static_cast<double>(k - r.k0) * r.dt; }

    double step_;
    bool exact_ = true;
    std::vector<Run> runs_;
    std::int64_t limitStep_ = 0;
};

const StepClock& forwardClock() {
    static const StepClock clock(kChordForwardStep);
    return clock;
}

const StepClock& backwardClock() {
    static const StepClock clock(kChordBackwardStep);
    return clock;
}

// One coordinate of the walk: pixel = trunc(dir * t + origin), exactly as the literal samples.
// It is monotone in t, so the step where it first leaves its current value is well defined.
class AxisWalk {
public:
    AxisWalk(double dir, int origin, double step) : dir_(dir), origin_(origin), stepsPerUnit_(1.0 / (dir * step)) {}

    int pixelAt(double t) const { return truncToInt(dir_ * t + origin_); }

    /// First step j > k with a pixel other than `current`, or the clock's limit step if none.
    std::int64_t nextChange(std::int64_t k, int current, const StepClock& clock, std::size_t& hint) const {
        const std::int64_t limit = clock.limitStep();
        if (dir_ == 0 || k + 1 >= limit) return limit;
        const auto changed = [&](std::int64_t j) { return pixelAt(clock.at(j, hint)) != current; };

        // Where the exact line crosses into the next pixel (truncation toward zero: -1 is reached
        // only at -1). Only a guess: the search below settles the exact step either way.
        const double boundary = dir_ > 0 ? current + 1.0 : (current >= 1 ? current : current - 1.0);
        const double estimate = (boundary - origin_) * stepsPerUnit_;
        std::int64_t guess = k + 1;
        if (!(estimate < static_cast<double>(limit)))  // beyond the limit, or no finite guess
            guess = limit - 1;
        else if (estimate >= 1)
            guess = std::clamp(static_cast<std::int64_t>(estimate) - 1, k + 1, limit - 1);

        std::int64_t lo = k, hi = limit;  // changed(lo) is false; hi is changed or the limit
        if (changed(guess)) {
            hi = guess;
            for (std::int64_t back = 1;; back *= 2) {
                const std::int64_t j = hi - back;
                if (j <= lo) break;
                if (!changed(j)) {
                    lo = j;
                    break;
                }
                hi = j;
            }
        } else {
            lo = guess;
            for (std::int64_t ahead = 1;; ahead *= 2) {
                const std::int64_t j = lo + ahead;
                if (j >= limit) break;
                if (changed(j)) {
                    hi = j;
                    break;
                }
                lo = j;
            }
        }
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (changed(mid))
                hi = mid;
            else
                lo = mid;
        }
        return hi;
    }

private:
    double dir_;
    double origin_;
    double stepsPerUnit_;
};

// The t at which the walk along (c, s) from p stops: the first step whose sample is outside the
// image or on a zero pixel, or the limit step. Jumps from one pixel change to the next instead of
// sampling every step; the samples in between all fall on the same pixel.
double walkEnd(const cv::Mat& mask, cv::Point p, double c, double s, const StepClock& clock) {
    const auto inside = [&mask](int x, int y) {
        return x >= 0 && x <= mask.cols - 1 && y >= 0 && y <= mask.rows - 1 && mask.ptr<uchar>(y)[x] != 0;
    };
    const AxisWalk ax(c, p.x, clock.step()), ay(s, p.y, clock.step());
    std::size_t hint = 0;
    int x = ax.pixelAt(0.0), y = ay.pixelAt(0.0);
    if (!inside(x, y)) return 0.0;
    const std::int64_t limit = clock.limitStep();
    std::int64_t nextX = ax.nextChange(0, x, clock, hint);
    std::int64_t nextY = ay.nextChange(0, y, clock, hint);
    for (;;) {
        const std::int64_t k = std::min(nextX, nextY);
        const double t = clock.at(k, hint);
        if (k >= limit) return t;
        const int nx = ax.pixelAt(t), ny = ay.pixelAt(t);
        if (!inside(nx, ny)) return t;
        if (nx != x) {
            x = nx;
            nextX = ax.nextChange(k, x, clock, hint);
        }
        if (ny != y) {
            y = ny;
            nextY = ay.nextChange(k, y, clock, hint);
        }
    }
}

// One sample per step, as the walk is defined.
Segment literalChord(const cv::Mat& mask, cv::Point p, double c, double s) {
    const auto inside = [&mask](int x, int y) {
        return x >= 0 && x <= mask.cols - 1 && y >= 0 && y <= mask.rows - 1 && mask.ptr<uchar>(y)[x] != 0;
    };
    double t = 0;
    do {
        if (!inside(truncToInt(c * t + p.x), truncToInt(s * t + p.y))) break;
        t += kChordForwardStep;
    } while (t < kChordWalkLimit);
    const cv::Point a(truncToInt(c * t + p.x), truncToInt(s * t + p.y));
    t = 0;
    do {
        if (!inside(truncToInt(p.x - c * t), truncToInt(p.y - s * t))) break;
        t += kChordBackwardStep;
    } while (t < kChordWalkLimit);
    const cv::Point b(truncToInt(p.x - c * t), truncToInt(p.y - s * t));
    return Segment(a, b);
}

}  // namespace

Segment getChordThroughPoint(const cv::Mat& mask, cv::Point p, double angleDeg) {
    const double r = degreesToRadians(angleDeg);
    const double c = std::cos(r);
    const double s = std::sin(r);
    if (!std::isfinite(c) || !std::isfinite(s)) return literalChord(mask, p, c, s);  // stops at once
    if (!forwardClock().exact() || !backwardClock().exact()) return literalChord(mask, p, c, s);
    // Walking backward samples p - (c, s) * t, which is bit for bit the forward walk along (-c, -s).
    const double forward = walkEnd(mask, p, c, s, forwardClock());
    const double backward = walkEnd(mask, p, -c, -s, backwardClock());
    const cv::Point a(truncToInt(c * forward + p.x), truncToInt(s * forward + p.y));
    const cv::Point b(truncToInt(p.x - c * backward), truncToInt(p.y - s * backward));
    return Segment(a, b);
}
