/*
 * Locates the notch at the petal's apex and rates how even the width stays along the length.
 * findNotch splits the closed outline at the apex and the base, takes a lobe tip on each side and
 * drops a perpendicular from the apex to the line joining the tips; drawNotch paints that result.
 * For the width, widthProfile samples chords from the base without claw, and slidingWindow reads
 * them with an index standing for pixels from that base. Both must therefore be given the same
 * length.
 */
#include "notch_window.h"

#include <algorithm>
#include <cmath>

#include "contours.h"
#include "petales_constants.h"

namespace petales {

namespace {

// OpenCV colours are in blue, green, red order.
const cv::Scalar kCyan(255, 255, 0);
const cv::Scalar kGreen(0, 255, 0);

// The point of outline[from .. from + count - 1] (indices modulo n) farthest from `base`;
// the first of equals wins, and the side's first point stands until one is strictly farther
// than the start distance of 0.
cv::Point lobeTip(const std::vector<cv::Point>& outline, std::size_t from, std::size_t count, cv::Point base) {
    const std::size_t n = outline.size();
    cv::Point tip = outline[from % n];
    double farthest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const cv::Point q = outline[(from + i) % n];
        const double d = distance(q, base);
        if (d > farthest) {
            farthest = d;
            tip = q;
        }
    }
    return tip;
}

}  // namespace

Notch findNotch(const std::vector<cv::Point>& outline, int apexIndex, int baseIndex, double notchThreshold) {
    Notch notch;
    const std::size_t n = outline.size();
    const bool valid = n > 0 && apexIndex >= 0 && baseIndex >= 0 && static_cast<std::size_t>(apexIndex) < n &&
                       static_cast<std::size_t>(baseIndex) < n;
    // The lengths still have to be filled here, because callers read lengthSegment whether or not
    // a notch was found.
    if (!valid || apexIndex == baseIndex) {
        // No lobes to join: no notch, and the length runs from the apex to the base.
        if (valid) notch.apexBaseSegment = Segment(outline[apexIndex], outline[baseIndex]);
        notch.lengthSegment = notch.apexBaseSegment;
        return notch;
    }
    const cv::Point apex = outline[apexIndex];
    const cv::Point base = outline[baseIndex];
    const std::size_t lo = static_cast<std::size_t>(std::min(apexIndex, baseIndex));
    const std::size_t hi = static_cast<std::size_t>(std::max(apexIndex, baseIndex));
    // The two arcs cover each outline point once, the second wrapping past the end. With 10
    // points, apex 2 and base 7, the first takes 2 to 6 and the second 7, 8, 9, 0 and 1.
    notch.firstLobeTip = lobeTip(outline, lo, hi - lo, base);
    notch.secondLobeTip = lobeTip(outline, hi, n - (hi - lo), base);

    notch.lobeSegment = Segment(notch.firstLobeTip, notch.secondLobeTip);
    const Segment apexPerpendicular =
        segmentAroundPoint(apex, notch.lobeSegment.getAngle() + kHalfPi, kPerpendicularLength);
    notch.notchFoot = apexPerpendicular.toLine().intersect(notch.lobeSegment.toLine());
    notch.notchSegment = Segment(notch.notchFoot, apex);
    notch.apexBaseSegment = Segment(apex, base);

    // A segment exactly as long as the threshold counts as a notch: at 5.0, a length of 5.0 is
    // found and 4.9 is not.
    notch.found = !(notch.notchSegment.getLength() < notchThreshold);
    if (notch.found) {
        notch.lengthSegment = Segment(base, notch.notchFoot);
        notch.notchDepth = notch.notchSegment.getLength();
    } else {
        notch.lengthSegment = notch.apexBaseSegment;
    }
    return notch;
}

void drawNotch(const Notch& notch, cv::Mat& image) {
    if (!notch.found) return;
    drawSegment(notch.lobeSegment, image, kNotchThickness, kCyan);
    drawSegment(notch.notchSegment, image, kNotchThickness, kGreen);
}

double intersectionPercent(const Segment& lengthWithoutClawSegment, const Segment& widthSegment,
                           cv::Point baseWithoutClaw, double lengthWithoutClaw) {
    const cv::Point crossing = lengthWithoutClawSegment.toLine().intersect(widthSegment.toLine());
    // The distance has no sign, so a crossing on either side of the base gives a positive value. A
    // crossing 90 pixels away on a length of 200 gives 45.
    return distance(baseWithoutClaw, crossing) * kPercent / lengthWithoutClaw;
}

std::vector<double> widthProfile(const cv::Mat& mask, cv::Point baseWithoutClaw, cv::Point apex,
                                 double lengthWithoutClaw) {
    const double theta = Segment(apex, baseWithoutClaw).getAngle();
    const double chordAngle = radiansToDegrees(theta + kHalfPi);
    // The absolute values give only the step sizes; sx and sy give the direction, so it does not
    // matter which way the segment's angle points. From base (100, 400) to apex (400, 0) the steps
    // are 0.6 and 0.8, and sample 10 lies at (106, 392).
    const double cx = std::abs(std::cos(theta));
    const double cy = std::abs(std::sin(theta));
    const int sx = apex.x > baseWithoutClaw.x ? 1 : -1;
    const int sy = apex.y > baseWithoutClaw.y ? 1 : -1;

    std::vector<double> profile;
    // Written as a negation so that a NaN length also returns an empty profile.
    if (!(lengthWithoutClaw > 0)) return profile;
    for (int i = 0; i < lengthWithoutClaw; ++i) {
        const int x = truncToInt(static_cast<double>(sx * i) * cx + baseWithoutClaw.x);
        const int y = truncToInt(static_cast<double>(sy * i) * cy + baseWithoutClaw.y);
        // Stopping, rather than skipping the sample, keeps each index equal to its distance from
        // the base.
        if (x < 0 || x > mask.cols - 1 || y < 0 || y > mask.rows - 1) break;
        profile.push_back(getChordThroughPoint(mask, cv::Point(x, y), chordAngle).getLength());
    }
    return profile;
}

WindowCriterion slidingWindow(const std::vector<double>& profile, double lengthWithoutClaw) {
    const double window = kWindowFraction * lengthWithoutClaw;
    // For a length of 100 the window is 60 and its half 30, so the centres run from 30 to 69 and
    // each window spans 61 samples.
    const double half = kHalfWindowFactor * window;
    const int h = truncToInt(half);
    const double stop = lengthWithoutClaw - half;
    const long long m = static_cast<long long>(profile.size());

    WindowCriterion result{kCriterionStart, kLevelStart};
    for (int i = h; i < stop; ++i) {
        double largest = 0;
        double smallest = kCriterionStart;
        for (long long j = static_cast<long long>(i) - h; j <= static_cast<long long>(i) + h; ++j) {
            if (j < 0 || j >= m) continue;
            largest = std::max(largest, profile[static_cast<std::size_t>(j)]);
            smallest = std::min(smallest, profile[static_cast<std::size_t>(j)]);
        }
        // All widths 0 give 0 / 0, which compares false and passes the window over.
        const double r = (largest - smallest) / largest;
        // Widths between 80 and 100 give 0.2, reported as 20 percent.
        if (r < result.criterion) {
            result.criterion = r;
            result.level = static_cast<double>(i * 100) / lengthWithoutClaw;
        }
    }
    // With a length of 0 the loop never runs, so the start value comes out as 1e13 with a level of
    // -1.
    result.criterion = result.criterion * kPercent;
    return result;
}

}  // namespace petales
