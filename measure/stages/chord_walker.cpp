#include "chord_walker.h"

#include <algorithm>
#include <cmath>

namespace petales {

namespace {

std::vector<double> walkPositions(double step, double bound) {
    std::vector<double> t;
    double v = 0;
    t.push_back(v);
    while (v < kChordWalkLimit && v <= bound) {
        v += step;
        t.push_back(v);
    }
    return t;
}

}  // namespace

// One direction of the walk: the sample at index k is (x0 + sign * c * t[k], y0 + sign * s * t[k])
// evaluated in the literal walk's order of operations, then truncated.
struct ChordWalker::Walk {
    const std::vector<double>& t;
    double c, s;
    double px, py;
    bool forward;

    cv::Point at(std::size_t k) const {
        if (forward) return cv::Point(truncToInt(c * t[k] + px), truncToInt(s * t[k] + py));
        return cv::Point(truncToInt(px - c * t[k]), truncToInt(py - s * t[k]));
    }
};

ChordWalker::ChordWalker(const cv::Mat& mask) : m_mask(mask) {
    // Past this distance every sample of a walk from inside the image lies outside it,
    // whatever the direction: one coordinate moves by at least t / sqrt(2).
    const double bound = 1.5 * (std::max(mask.cols, mask.rows) + 2) + 2;
    m_forwardT = walkPositions(kChordForwardStep, bound);
    m_backwardT = walkPositions(kChordBackwardStep, bound);
}

Segment ChordWalker::chord(cv::Point p, double angleDeg) const {
    const double r = degreesToRadians(angleDeg);
    const double c = std::cos(r);
    const double s = std::sin(r);
    const Walk forward{m_forwardT, c, s, static_cast<double>(p.x), static_cast<double>(p.y), true};
    const Walk backward{m_backwardT, c, s, static_cast<double>(p.x), static_cast<double>(p.y), false};
    return Segment(walkEnd(forward), walkEnd(backward));
}

cv::Point ChordWalker::walkEnd(const Walk& walk) const {
    const std::vector<double>& t = walk.t;
    const std::size_t last = t.size() - 1;
    const int cols = m_mask.cols;
    const int rows = m_mask.rows;
    const auto inside = [&](cv::Point q) {
        return q.x >= 0 && q.x <= cols - 1 && q.y >= 0 && q.y <= rows - 1 && m_mask.ptr<uchar>(q.y)[q.x] != 0;
    };
    const double step = t.size() > 1 ? t[1] : 1.0;
    const double dirX = walk.forward ? walk.c : -walk.c;
    const double dirY = walk.forward ? walk.s : -walk.s;

    std::size_t k = 0;
    for (;;) {
        // The literal walk stops at the limit without testing the sample there.
        if (t[k] >= kChordWalkLimit) return walk.at(k);
        const cv::Point here = walk.at(k);
        if (!inside(here)) return here;
        // Both sample coordinates are monotone in k (rounding is monotone), so the samples
        // in this pixel form one run of indices; find its end, starting from a guess.
        const auto same = [&](std::size_t j) { return walk.at(j) == here; };
        std::size_t top = last;
        while (top > k && t[top] >= kChordWalkLimit) --top;
        if (top == k) {
            k = k + 1;
            continue;
        }
        double dt = 1e300;
        const double vx = walk.forward ? walk.c * t[k] + walk.px : walk.px - walk.c * t[k];
        const double vy = walk.forward ? walk.s * t[k] + walk.py : walk.py - walk.s * t[k];
        if (std::abs(dirX) > 1e-9)
            dt = std::min(dt, (dirX > 0 ? std::floor(vx) + 1 - vx : vx - std::floor(vx)) / std::abs(dirX));
        if (std::abs(dirY) > 1e-9)
            dt = std::min(dt, (dirY > 0 ? std::floor(vy) + 1 - vy : vy - std::floor(vy)) / std::abs(dirY));
        const double guessSteps = std::min(dt / step, static_cast<double>(top - k));
        std::size_t guess = k + static_cast<std::size_t>(std::max(0.0, guessSteps));
        std::size_t lo, hi;  // same(lo) holds, same(hi) fails or hi = top + 1
        if (same(guess)) {
            lo = guess;
            std::size_t jump = 1;
            hi = lo + jump;
            while (hi <= top && same(hi)) {
                lo = hi;
                jump *= 2;
                hi = lo + jump;
            }
            hi = std::min(hi, top + 1);
        } else {
            hi = guess;
            std::size_t jump = 1;
            lo = hi - std::min(jump, hi - k);
            while (lo > k && !same(lo)) {
                hi = lo;
                jump *= 2;
                lo = hi - std::min(jump, hi - k);
            }
        }
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (same(mid))
                lo = mid;
            else
                hi = mid;
        }
        k = lo + 1;
        if (k > last) return walk.at(last);
    }
}

}  // namespace petales
