#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <locale>
#include <opencv2/imgproc.hpp>
#include <sstream>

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

// One coordinate of the walk: pixel = trunc(dir * t + origin) at the exact t of a step, as the
// literal walk samples it. It is monotone in the step and moves by one pixel at a time (a step
// moves it by at most 0.002), so "the first step at which it reaches a pixel" is well defined.
class AxisWalk {
public:
    AxisWalk(double dir, int origin, const StepClock& clock)
        : dir_(dir), origin_(origin), stepsPerUnit_(1.0 / (dir * clock.step())), clock_(clock) {}

    bool still() const { return dir_ == 0; }
    int sign() const { return dir_ > 0 ? 1 : -1; }
    int pixelAt(double t) const { return truncToInt(dir_ * t + origin_); }
    int pixelAtStep(std::int64_t j) { return pixelAt(clock_.at(j, hint_)); }

    /// First step in (lo, hi] whose pixel has reached `target` in the walking direction, when it
    /// has not at lo and has at hi; hi may be the limit step, standing for "not before the limit".
    std::int64_t firstReaching(int target, std::int64_t lo, std::int64_t hi) {
        if (hi - lo <= 1) return hi;
        const int sg = sign();
        const auto reached = [&](double t) {
            const int q = pixelAt(t);
            return sg > 0 ? q >= target : q <= target;
        };
        // The value at which truncation toward zero first gives `target`: moving up, 0 starts
        // just above -1 and n >= 1 at n; moving down, n >= 0 starts just below n + 1 and -1 at -1.
        double boundary;
        if (sg > 0)
            boundary = target >= 1 ? target : target - 1.0;
        else
            boundary = target >= 0 ? target + 1.0 : target;
        const double estimate = (boundary - origin_) * stepsPerUnit_;

        // Axis-aligned walks cross exactly on a step, where rounding decides the side: look at the
        // guess and both neighbours at once and choose without a branch.
        if (estimate >= static_cast<double>(lo + 1) && estimate < static_cast<double>(hi - 1)) {
            const std::int64_t j = static_cast<std::int64_t>(estimate);
            if (!reached(clock_.at(j - 1, hint_)) && reached(clock_.at(j + 1, hint_)))
                return reached(clock_.at(j, hint_)) ? j : j + 1;
        }

        // The general case (near-vertical directions, where the rounding of origin + dir * t
        // decides): bisect below a guess that is already reached, else gallop forward first.
        const auto reachedAt = [&](std::int64_t j) { return reached(clock_.at(j, hint_)); };
        std::int64_t guess = lo + 1;
        if (!(estimate < static_cast<double>(hi)))  // at or beyond hi, or no finite guess
            guess = hi - 1;
        else if (estimate >= 1)
            guess = static_cast<std::int64_t>(estimate) - 1;
        guess = std::clamp(guess, lo + 1, hi - 1);
        if (reachedAt(guess)) {
            hi = guess;
        } else {
            lo = guess;
            for (std::int64_t ahead = 1;; ahead *= 2) {
                const std::int64_t j = lo + ahead;
                if (j >= hi) break;
                if (reachedAt(j)) {
                    hi = j;
                    break;
                }
                lo = j;
            }
        }
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (reachedAt(mid))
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
    const StepClock& clock_;
    std::size_t hint_ = 0;
};

// The t at which the walk along (c, s) from p stops: the first step whose sample is outside the
// image or on a zero pixel, or the limit step. While the slower coordinate stays on one pixel, the
// faster one visits every pixel between its first and last value there, so those pixels are read
// straight from the mask, and only the first bad one needs its exact step.
double walkEnd(const cv::Mat& mask, cv::Point p, double c, double s, const StepClock& clock) {
    const uchar* data = mask.data;
    const std::size_t stride = mask.empty() ? 0 : mask.step[0];
    const unsigned cols = static_cast<unsigned>(std::max(mask.cols, 0));
    const unsigned rows = static_cast<unsigned>(std::max(mask.rows, 0));
    const auto inside = [&](int x, int y) {
        return static_cast<unsigned>(x) < cols && static_cast<unsigned>(y) < rows &&
               data[static_cast<std::size_t>(y) * stride + static_cast<unsigned>(x)] != 0;
    };
    const bool xMajor = std::abs(c) >= std::abs(s);
    AxisWalk major(xMajor ? c : s, xMajor ? p.x : p.y, clock);
    AxisWalk minor(xMajor ? s : c, xMajor ? p.y : p.x, clock);
    const auto insideAt = [&](int majorPixel, int minorPixel) {
        return xMajor ? inside(majorPixel, minorPixel) : inside(minorPixel, majorPixel);
    };

    const std::int64_t limit = clock.limitStep();
    std::size_t hint = 0;
    int M = major.pixelAt(0.0), m = minor.pixelAt(0.0);
    if (!insideAt(M, m)) return 0.0;
    const int step = major.sign();
    for (std::int64_t k = 0;;) {
        // Steps k .. end - 1 stay on the minor pixel m; the major one runs from M to last.
        const std::int64_t end = minor.still() ? limit : minor.firstReaching(m + minor.sign(), k, limit);
        const int last = major.pixelAtStep(end - 1);
        for (int v = M; v != last;) {
            v += step;
            if (!insideAt(v, m)) return clock.at(major.firstReaching(v, k, end - 1), hint);
        }
        if (end >= limit) return clock.at(limit, hint);
        M = major.pixelAtStep(end);
        m = minor.pixelAtStep(end);
        if (!insideAt(M, m)) return clock.at(end, hint);
        k = end;
    }
}

// One sample per step, as the walk is defined.
ChordWalkEnds literalWalkEnds(const cv::Mat& mask, cv::Point p, double c, double s) {
    const auto inside = [&mask](int x, int y) {
        return x >= 0 && x <= mask.cols - 1 && y >= 0 && y <= mask.rows - 1 && mask.ptr<uchar>(y)[x] != 0;
    };
    ChordWalkEnds ends;
    double t = 0;
    do {
        if (!inside(truncToInt(c * t + p.x), truncToInt(s * t + p.y))) break;
        t += kChordForwardStep;
    } while (t < kChordWalkLimit);
    ends.forward = t;
    t = 0;
    do {
        if (!inside(truncToInt(p.x - c * t), truncToInt(p.y - s * t))) break;
        t += kChordBackwardStep;
    } while (t < kChordWalkLimit);
    ends.backward = t;
    return ends;
}

ChordWalkEnds walkEnds(const cv::Mat& mask, cv::Point p, double c, double s) {
    // No direction: the literal walk stops on its first sample.
    if (!std::isfinite(c) || !std::isfinite(s)) return literalWalkEnds(mask, p, c, s);
    if (!forwardClock().exact() || !backwardClock().exact()) return literalWalkEnds(mask, p, c, s);
    // Walking backward samples p - (c, s) * t, which is bit for bit the forward walk along (-c, -s).
    return {walkEnd(mask, p, c, s, forwardClock()), walkEnd(mask, p, -c, -s, backwardClock())};
}

}  // namespace

ChordWalkEnds getChordWalkEnds(const cv::Mat& mask, cv::Point p, double angleDeg) {
    const double r = degreesToRadians(angleDeg);
    return walkEnds(mask, p, std::cos(r), std::sin(r));
}

Segment getChordThroughPoint(const cv::Mat& mask, cv::Point p, double angleDeg) {
    const double r = degreesToRadians(angleDeg);
    const double c = std::cos(r);
    const double s = std::sin(r);
    const ChordWalkEnds ends = walkEnds(mask, p, c, s);
    const cv::Point a(truncToInt(c * ends.forward + p.x), truncToInt(s * ends.forward + p.y));
    const cv::Point b(truncToInt(p.x - c * ends.backward), truncToInt(p.y - s * ends.backward));
    return Segment(a, b);
}
