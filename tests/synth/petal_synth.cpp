/*
 * Draws synthetic petals whose measurements are known from their geometry, as single crops or as
 * whole scans, and works out the true values the measuring chain is checked against. A design in
 * millimetres becomes a Shape in pixels, an outline in the petal's own frame; computeTruth
 * measures that shape once in this frame, and a Placement turns and shifts it into an image.
 * Drawing goes through two layers, a coverage mask at 4 times the size and a plain colour layer,
 * which compose blends with background and noise. Truth and picture therefore share one outline,
 * and a change to Shape moves both. The random generators are seeded from the design's or the
 * scan's seed, so the order and number of draws are part of the result.
 */
#include "petal_synth.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <stdexcept>

namespace petal_synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSuper = 4;      // drawn at 4 times the size, then reduced
constexpr int kShiftBits = 4;  // sub-pixel precision of the polygon fill

// The petal in its own frame, in pixels: u across (right positive), v along the axis from the
// free end of the claw (v = 0) toward the apex.
class Shape {
public:
    // Turns millimetres into pixels, finds where blade and claw meet, then samples the outline.
    // The two scale members are set in the initialiser list because pxOf, called throughout the
    // body, divides by mmPerPx_; at 1200 dpi a pixel is 25.4 / 1200 = 0.0212 mm.
    explicit Shape(const PetalSpec& s) : mmPerPx_(25.4 / s.dpi), dpiScale_(s.dpi / 1200) {
        // The tool's margin is whole pixels at the scan's resolution, as it rounds it.
        clawMarginPx_ = s.dpi == 1200 ? kClawMarginPx : std::max(1.0, std::round(kClawMarginPx * s.dpi / 1200));
        lb_ = pxOf(s.bladeLengthMm);
        halfW_ = pxOf(s.widthMm) / 2;
        n_ = s.squareness;
        // The exponent that puts the widest point at widestAt: gamma makes t^gamma equal 0.5
        // there. For 0.32 it is ln 0.5 / ln 0.32 = 0.608, and peakT gives 0.32 back. The clamp
        // keeps the logarithm away from 0 and from infinity.
        gamma_ = std::log(0.5) / std::log(std::clamp(s.widestAt, 0.05, 0.95));
        halfClaw_ = pxOf(s.clawWidthMm) / 2;
        // Without a top width the claw keeps its lower width up to the junction.
        halfClawTop_ = s.clawTopWidthMm > 0 ? pxOf(s.clawTopWidthMm) / 2 : halfClaw_;
        vj_ = pxOf(s.clawLengthMm);
        notch_ = pxOf(s.notchDepthMm);
        notchHalf_ = pxOf(s.notchHalfWidthMm);
        // These conditions must hold before the bisection: a claw top narrower than the blade
        // guarantees that the blade's rising flank crosses the claw's width. They also keep the
        // edges used in clawDistance from having zero length.
        if (halfClaw_ <= 0 || halfClaw_ >= halfW_ || halfClawTop_ >= halfW_ || vj_ <= 0 || lb_ <= 0)
            throw std::invalid_argument("petal design: the claw must be narrower than the blade, lengths positive");
        // The blade begins where its own half-width reaches the claw's.
        double lo = 0, hi = peakT();
        // Bisection on the rising flank between the blade's start and its widest point. The blade
        // is narrower than the claw top at lo and at least as wide at hi; 100 halvings go down to
        // the precision of a double.
        for (int i = 0; i < 100; ++i) {
            const double mid = (lo + hi) / 2;
            (bladeHalf(mid) < halfClawTop_ ? lo : hi) = mid;
        }
        // The part of the blade below tj_ would be narrower than the claw and is hidden by it, so
        // the blade's own zero v0_ lies below the junction. With a claw of 50 px, a blade of 400
        // px and tj_ = 0.01, v0_ is 46 and the top is at 446, not 450.
        tj_ = hi;
        v0_ = vj_ - tj_ * lb_;
        vTop_ = v0_ + lb_;
        if (notch_ > 0 && (notch_ >= lb_ / 2 || notchHalf_ <= 0))
            throw std::invalid_argument("petal design: notch too deep or without opening");
        // Comes last, since it reads the members set above, and after the notch check, since cleft
        // divides by notchHalf_.
        buildOutline();
    }

    // Position of the widest point along the blade, from 0 at its start to 1 at its top; the
    // inverse of the formula for gamma_.
    double peakT() const { return std::pow(0.5, 1.0 / gamma_); }
    // Half-width of the blade at fraction t of its length, a superellipse with its length axis
    // warped by gamma_. x falls from 1 at the start to 0 at the widest point and rises to 1 at the
    // top. With n_ = 2 and gamma_ = 1, t = 0.25 gives x = 0.5 and 0.866 of the full half-width; a
    // larger n_ makes the sides flatter.
    double bladeHalf(double t) const {
        if (t <= 0 || t >= 1) return 0;
        const double x = std::abs(2 * std::pow(t, gamma_) - 1);
        return halfW_ * std::pow(std::max(0.0, 1 - std::pow(x, n_)), 1 / n_);
    }
    // Half-width of the petal at height v, before the notch.
    double halfWidth(double v) const {
        if (v < 0 || v > vTop_) return 0;
        // Up to the junction only the claw counts. Both formulas agree at vj_ because tj_ was
        // solved for that, so the profile has no step there.
        if (v <= vj_) return clawHalf(v);
        return bladeHalf((v - v0_) / lb_);
    }
    // Lower edge of the notch, a parabola: deepest on the axis and back at the petal's top when
    // |u| reaches notchHalf_. With a depth of 40 and a half-width of 20, u = 10 lies 30 below the
    // top.
    double cleft(double u) const { return vTop_ - notch_ + notch_ * (u / notchHalf_) * (u / notchHalf_); }
    bool inside(double u, double v) const {
        if (std::abs(u) > halfWidth(v)) return false;
        return !(notch_ > 0 && v > cleft(u));
    }
    // Half-width of the claw at height v: straight from its free end to the junction.
    double clawHalf(double v) const { return halfClaw_ + (halfClawTop_ - halfClaw_) * std::clamp(v / vj_, 0.0, 1.0); }
    // Distance to the claw region (the trapezoid below the junction, a rectangle when the claw
    // does not widen).
    double clawDistance(double u, double v) const {
        // The claw is symmetric, so the point is folded onto the right half and only right-hand
        // edges need testing.
        const double a = std::abs(u);
        if (v >= 0 && v <= vj_ && a <= clawHalf(v)) return 0;
        // Projects the point on the segment and clamps to its ends, so beyond an end the distance
        // is to the corner.
        auto toSegment = [&](cv::Point2d p, cv::Point2d q) {
            const cv::Point2d d = q - p, w = cv::Point2d(a, v) - p;
            const double t = std::clamp(w.dot(d) / d.dot(d), 0.0, 1.0);
            return std::hypot(w.x - t * d.x, w.y - t * d.y);
        };
        const cv::Point2d b0(0, 0), b1(halfClaw_, 0), t1(halfClawTop_, vj_), t0(0, vj_);
        // Bottom, slanted side and top at the junction. The axis is left out because it runs
        // through the claw's inside and is no edge of it.
        return std::min({toSegment(b0, b1), toSegment(b1, t1), toSegment(t1, t0)});
    }
    // The geometric counterpart of cutting out the claw after widening it: points at the margin's
    // distance or closer are gone, including parts of the blade just above the junction.
    bool insideWithoutClaw(double u, double v) const { return inside(u, v) && clawDistance(u, v) > clawMarginPx_; }
    double pxOf(double mm) const { return mm / mmPerPx_; }
    double mmOf(double px) const { return px * mmPerPx_; }
    double clawMarginPx() const { return clawMarginPx_; }
    double dpiScale() const { return dpiScale_; }

    const std::vector<cv::Point2d>& outline() const { return outline_; }
    size_t rightEnd() const { return rightEnd_; }  // index of the last point of the right half
    double junction() const { return vj_; }
    double halfClaw(double v) const { return clawHalf(v); }
    double apexV() const { return notch_ > 0 ? vTop_ - notch_ : vTop_; }
    double maxHalfWidth() const { return maxHalf_; }
    double widestLoV() const { return widestLo_; }
    double widestHiV() const { return widestHi_; }
    double widestV() const { return widestV_; }
    double topV() const { return vTop_; }

private:
    // Builds the right half from the claw's end on the axis up to the apex on the axis, then
    // mirrors it, so the outline is one closed ring without repeated points. It also records the
    // widest position and the range of heights that count as equally wide.
    void buildOutline() {
        std::vector<cv::Point2d> right;
        const double rc = 0.2 * halfClaw_;  // rounded corners at the free end of the claw
        for (double u = 0; u < halfClaw_ - rc; u += 0.25) right.emplace_back(u, 0);
        for (int i = 0; i <= 16; ++i) {
            // A quarter circle from -90 to 0 degrees: it starts on the bottom edge and ends on the
            // claw's side at height rc, where the next loop goes on.
            const double a = -kPi / 2 + kPi / 2 * i / 16;
            right.emplace_back(halfClaw_ - rc + rc * std::cos(a), rc + rc * std::sin(a));
        }
        for (double v = rc + 0.25; v < vj_; v += 0.25) right.emplace_back(clawHalf(v), v);
        // Blade: dense in an angle-like parameter, so the steep ends are sampled finely.
        const double th0 = std::acos(1 - 2 * tj_);
        const int samples = 6000;
        for (int i = 0; i <= samples; ++i) {
            const double th = th0 + (kPi - th0) * i / samples;
            // Undoes the arccosine above, so the first sample is at tj_ exactly on the junction
            // and the last at the top. Equal steps in the angle give small steps in t near the
            // ends.
            const double t = (1 - std::cos(th)) / 2;
            right.emplace_back(bladeHalf(t), v0_ + t * lb_);
        }
        // Pins the end to the axis, since the mirroring below skips the last point in the belief
        // that it lies there.
        right.back() = {0, vTop_};
        if (notch_ > 0) {
            // Cut the cleft: from the top downward, drop the cap above the cleft curve.
            size_t k = right.size() - 1;
            while (k > 0 && right[k].y > cleft(right[k].x)) --k;
            // Keeps point k, the last one not above the cleft. The curve then starts at i = 1,
            // because i = 0 would repeat that point, and ends at u = 0, the new apex on the axis.
            right.resize(k + 1);
            const double uc = right[k].x;
            for (int i = 1; i <= 400; ++i) {
                const double u = uc * (1 - double(i) / 400);
                right.emplace_back(u, cleft(u));
            }
        }
        outline_ = right;
        // The apex point's index. computeTruth uses it to tell the right lobe from the left one.
        rightEnd_ = right.size() - 1;
        // Mirrors the points from the last but one down to index 1. The first and last lie on the
        // axis and would be doubled: of 5 points, 3, 2 and 1 are mirrored.
        for (size_t i = right.size() - 1; i-- > 1;) outline_.emplace_back(-right[i].x, right[i].y);

        maxHalf_ = 0;
        for (const auto& p : right)
            if (p.x > maxHalf_) maxHalf_ = p.x, widestV_ = p.y;
        // Refine the widest position on the profile itself.
        const double tp = peakT();
        // Replaces the sampled position by the formula's, as the samples straddle the true peak.
        widestV_ = v0_ + tp * lb_;
        maxHalf_ = std::max(maxHalf_, bladeHalf(tp));
        // Chords within a pixel of the widest: counted in whole pixels they look alike, and the
        // tool takes the first of the longest from the base.
        widestLo_ = widestV_;
        widestHi_ = widestV_;
        // Starts at the junction so that the claw is not considered. Flat-sided shapes give a long
        // range here, which computeTruth turns into the uncertainty of the intersection
        // percentage.
        for (double v = vj_; v <= vTop_; v += 0.1) {
            if (2 * halfWidth(v) >= 2 * maxHalf_ - 1.0) {
                widestLo_ = std::min(widestLo_, v);
                widestHi_ = std::max(widestHi_, v);
            }
        }
    }

    // Millimetres per pixel, the resolution relative to 1200 dpi, and the margin in pixels around
    // the claw.
    double mmPerPx_, dpiScale_, clawMarginPx_;
    // Lengths in pixels, apart from the two exponents n_ and gamma_.
    double lb_, halfW_, n_, gamma_, halfClaw_, halfClawTop_, vj_, notch_, notchHalf_;
    // Junction as a fraction of the blade's length, height of the blade's start, and height of the
    // petal's top before any notch.
    double tj_ = 0, v0_ = 0, vTop_ = 0;
    std::vector<cv::Point2d> outline_;
    size_t rightEnd_ = 0;
    double maxHalf_ = 0, widestV_ = 0, widestLo_ = 0, widestHi_ = 0;
};

double dist(cv::Point2d a, cv::Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Intersection of the line through a, b with the line through c, d; NaN point when parallel.
cv::Point2d intersect(cv::Point2d a, cv::Point2d b, cv::Point2d c, cv::Point2d d) {
    // Solves with cross products for the position t along a to b. The lines are endless, so t may
    // lie outside 0 to 1. The NaN returned for parallel lines ends up as "not certain" in clearOf.
    const cv::Point2d r = b - a, s = d - c;
    const double den = r.x * s.y - r.y * s.x;
    if (std::abs(den) < 1e-12) return {std::nan(""), std::nan("")};
    const double t = ((c.x - a.x) * s.y - (c.y - a.y) * s.x) / den;
    return a + t * r;
}

// Chord length through p along direction dir (unit), on the region without the claw.
double chordWithoutClaw(const Shape& sh, cv::Point2d p, cv::Point2d dir) {
    // A start point in the notch or within the claw's margin has no chord, and its width counts as
    // 0.
    if (!sh.insideWithoutClaw(p.x, p.y)) return 0;
    double total = 0;
    for (int sign : {1, -1}) {
        const cv::Point2d d = dir * double(sign);
        // Walks outward in half pixels to the first step outside, then halves that last interval
        // 20 times, to less than a millionth of a pixel. The walk ends at the first gap it meets,
        // so a lobe beyond the notch is not added.
        double t = 0;
        while (sh.insideWithoutClaw(p.x + d.x * (t + 0.5), p.y + d.y * (t + 0.5))) t += 0.5;
        double lo = t, hi = t + 0.5;
        for (int i = 0; i < 20; ++i) {
            const double mid = (lo + hi) / 2;
            (sh.insideWithoutClaw(p.x + d.x * mid, p.y + d.y * mid) ? lo : hi) = mid;
        }
        total += lo;
    }
    return total;
}

// The window criterion on a width profile, with the tool's window arithmetic.
void windowCriterion(const std::vector<double>& profile, double length, double& criterion, double& level) {
    // The window covers 60 % of the length and its centre moves from 30 % to 70 %. For a length of
    // 400 it is 240 wide and centred on 120 up to 279. The profile must hold one width per pixel,
    // since i is used both as index and as distance.
    const double window = 0.6 * length, half = 0.5 * window, stop = length - half;
    const int h = int(half);
    const int m = int(profile.size());
    // Values that remain if no window is examined: the criterion then leaves as 1e13 and the level
    // as -1.
    criterion = 1e11;
    level = -1;
    for (int i = h; i < stop; ++i) {
        double largest = 0, smallest = 1e11;
        for (int j = i - h; j <= i + h; ++j)
            if (j >= 0 && j < m) largest = std::max(largest, profile[j]), smallest = std::min(smallest, profile[j]);
        // Relative spread of the widths in the window: 100 and 85 give 0.15, reported as 15. If
        // all are 0 the result is NaN, which fails the comparison and is never chosen; on a tie
        // the window nearest the base stays.
        const double r = (largest - smallest) / largest;
        if (r < criterion) criterion = r, level = double(i * 100) / length;
    }
    criterion *= 100;
}

// Placement of the petal frame in an image: image = origin + u * eu + v * ev.
struct Placement {
    // eu and ev are perpendicular unit vectors, so lengths survive the mapping and a dot product
    // with either one, after subtracting the origin, recovers u or v.
    cv::Point2d origin, eu, ev;
    cv::Point2d map(cv::Point2d p) const { return origin + eu * p.x + ev * p.y; }
};

// At 0 degrees the apex points up, ev = (0, -1); at 90 degrees it points left, ev = (-1, 0).
Placement placement(double angleDeg, cv::Point2d origin) {
    const double a = angleDeg * kPi / 180;
    // Angle counter-clockwise on screen: y grows downward, so the apex direction (0, -1)
    // turns toward (-sin a, -cos a).
    Placement pl;
    pl.origin = origin;
    pl.ev = {-std::sin(a), -std::cos(a)};
    pl.eu = {std::cos(a), -std::sin(a)};
    return pl;
}

// Width and height are differences between extreme coordinates, not pixel counts, so the callers
// add a pixel when sizing an image. The list must not be empty.
cv::Rect2d boundsOf(const std::vector<cv::Point2d>& pts) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const auto& p : pts)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Fills the outline, placed, into a supersampled coverage image.
void fillCoverage(cv::Mat& cover, const Shape& sh, const Placement& pl) {
    // The coverage image is not cleared, so several petals can be filled into the same one.
    // Coordinates are fixed-point with 4 fractional bits: x = 10 becomes (40 + 1.5) * 16 = 664,
    // which is the centre of columns 40 to 43.
    std::vector<cv::Point> pts;
    pts.reserve(sh.outline().size());
    for (const auto& p : sh.outline()) {
        const cv::Point2d q = pl.map(p);
        // A pixel centre x of the final image is the centre of the 4 by 4 block 4x .. 4x + 3.
        pts.emplace_back(cvRound((q.x * kSuper + 1.5) * (1 << kShiftBits)),
                         cvRound((q.y * kSuper + 1.5) * (1 << kShiftBits)));
    }
    const cv::Point* data = pts.data();
    const int n = int(pts.size());
    cv::fillPoly(cover, &data, &n, 1, cv::Scalar(255), cv::LINE_8, kShiftBits);
}

struct FrameTruth {  // truth in the petal frame, before placing it in an image
    PetalTruth t;
    cv::Point2d apex, base, junction;  // (u, v)
};

// Takes lengths and widths from the outline where geometry suffices, and draws the petal upright
// where the result depends on widening the claw in pixels. Lengths are found in pixels and stored
// in millimetres; nothing here depends on the angle in the final image.
FrameTruth computeTruth(const Shape& sh) {
    FrameTruth f;
    PetalTruth& t = f.t;
    const cv::Point2d base(0, 0), apex(0, sh.apexV());
    f.base = base;
    f.apex = apex;
    f.junction = {0, sh.junction()};
    const auto& ol = sh.outline();

    t.widthMm = sh.mmOf(2 * sh.maxHalfWidth());
    // One pixel longer than the geometric width, as in a count that includes both end pixels: from
    // 10 to 15 there are 6.
    t.widthChordMm = sh.mmOf(2 * sh.maxHalfWidth() + 1);

    // Lobe tips: the points farthest from the base on each side of the axis.
    cv::Point2d tipR = apex, tipL = apex;
    // The apex point belongs to the right half, so without a notch the right tip can be the apex
    // itself, the foot falls on it and the depth comes out as 0.
    double bestR = 0, bestL = 0;
    for (size_t i = 0; i < ol.size(); ++i) {
        const double d = dist(ol[i], base);
        if (i <= sh.rightEnd()) {
            if (d > bestR) bestR = d, tipR = ol[i];
        } else if (d > bestL) {
            bestL = d, tipL = ol[i];
        }
    }
    // The foot is the apex projected on the line through both lobe tips; its distance from the
    // apex is the notch's depth.
    const cv::Point2d lobeDir = tipL - tipR;
    const cv::Point2d foot = intersect(tipR, tipL, apex, apex + cv::Point2d(-lobeDir.y, lobeDir.x));
    const double notch = dist(foot, apex);
    if (notch < 5 * sh.dpiScale()) {  // the tool's 5 pixels at 1200 dpi
        t.notchDepthMm = 0;
        t.lengthWithClawMm = sh.mmOf(dist(apex, base));
    } else {
        t.notchDepthMm = sh.mmOf(notch);
        // With a notch the length runs to the line across the lobe tips, not to the bottom of the
        // cleft.
        t.lengthWithClawMm = sh.mmOf(dist(base, foot));
    }

    // Base of the blade once the claw is cut out widened, and the claw's extent, found the way
    // the measurement tool finds them but on the true masks: the petal drawn upright, its claw
    // region below the junction widened by the same 21 by 21 ellipse, outlines through pixel
    // centres.
    const int margin = 15;
    // Whole numbers, so that the axis and the claw's end fall on pixel centres; height v is then
    // simply oy - y.
    const double ox = std::ceil(sh.maxHalfWidth()) + margin, oy = std::ceil(sh.topV()) + margin;
    const cv::Size size(int(2 * ox) + 1, int(oy) + margin + 1);
    Placement upright = placement(0, {ox, oy});
    cv::Mat cover4 = cv::Mat::zeros(size.height * kSuper, size.width * kSuper, CV_8UC1), alpha;
    fillCoverage(cover4, sh, upright);
    cv::resize(cover4, alpha, size, 0, 0, cv::INTER_AREA);
    // A pixel is petal when at least about half of it is covered, the same threshold renderCrop
    // uses for its mask.
    const cv::Mat petal = alpha >= 128;
    cv::Mat claw = petal.clone();
    // A pixel belongs to the claw when its centre lies in the claw's rectangle: the pixel row at
    // the junction may also hold the blade's shoulders, which are not claw.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (oy - y > sh.junction() || std::abs(x - ox) > sh.halfClaw(oy - y) + 0.5) claw.at<uchar>(y, x) = 0;
    cv::Mat widened;
    cv::dilate(claw, widened, cv::getStructuringElement(
        cv::MORPH_ELLIPSE, {2 * int(sh.clawMarginPx()) + 1, 2 * int(sh.clawMarginPx()) + 1}));
    // Keeps only the outline with the largest area, as cutting out the widened claw may leave
    // small separate pieces.
    auto outlineOf = [](const cv::Mat& m) {
        std::vector<std::vector<cv::Point>> cs;
        cv::findContours(m, cs, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        std::vector<cv::Point> biggest;
        double area = -1;
        for (const auto& c : cs)
            if (cv::contourArea(c) > area) area = cv::contourArea(c), biggest = c;
        return biggest;
    };
    auto nearest = [](const std::vector<cv::Point>& pts, cv::Point2d to) {
        cv::Point2d best(to);
        double bestD = 1e18;
        for (const auto& p : pts)
            if (dist(p, to) < bestD) bestD = dist(p, to), best = p;
        return best;
    };
    const cv::Point2d basePixel = nearest(outlineOf(petal), {ox, oy});
    // The base without claw is the point of the remaining blade's outline nearest the base pixel.
    // It need not lie on the axis, which is why later steps use the direction from bwc to the
    // apex.
    const cv::Point2d bwcPixel = nearest(outlineOf(petal & ~widened), basePixel);
    const cv::Point2d bwc(bwcPixel.x - ox, oy - bwcPixel.y);
    // Measured to the apex, which for a notched petal is the bottom of the cleft, unlike the
    // length with claw.
    const double lwc = dist(apex, bwc);
    t.lengthWithoutClawMm = sh.mmOf(lwc);
    // From the apex straight to the junction, without the widening of the claw.
    t.lengthWithoutClawGeometricMm = sh.mmOf(apex.y - sh.junction());

    const std::vector<cv::Point> clawOutline = outlineOf(claw);
    // The claw's length is the largest distance between two of its outline points, so a diagonal:
    // 40 high and 30 wide gives 50. The time grows with the square of the outline's length.
    double ext = 0;
    for (size_t i = 0; i < clawOutline.size(); ++i)
        for (size_t j = i + 1; j < clawOutline.size(); ++j) ext = std::max(ext, dist(clawOutline[i], clawOutline[j]));
    t.clawLengthMm = sh.mmOf(ext);

    // Intersection of the widest chord with the length without claw.
    auto pctAt = [&](double vw) {
        // Where the horizontal chord at height vw crosses the line from bwc to the apex, as a
        // percentage from bwc. With bwc at height 60 and the apex at 400 on the axis, vw = 230
        // gives 50.
        const cv::Point2d x = intersect(apex, bwc, cv::Point2d(-1, vw), cv::Point2d(1, vw));
        return dist(bwc, x) * 100 / lwc;
    };
    t.intersectionPct = pctAt(sh.widestV());
    const double a = pctAt(sh.widestLoV()), b = pctAt(sh.widestHiV());
    t.intersectionLoPct = std::min({a, b, t.intersectionPct});
    t.intersectionHiPct = std::max({a, b, t.intersectionPct});

    // Width profile along the length without claw, one chord per pixel from its base end.
    const cv::Point2d along = (apex - bwc) / lwc;
    // Chords are taken perpendicular to the line from bwc to the apex, not to the petal's axis.
    const cv::Point2d across(-along.y, along.x);
    std::vector<double> profile;
    for (int i = 0; i < lwc; ++i) profile.push_back(chordWithoutClaw(sh, bwc + along * double(i), across));
    windowCriterion(profile, lwc, t.windowPct, t.windowLevelPct);

    t.ratioWithoutClawPct = 2 * sh.maxHalfWidth() * 100 / lwc;
    t.outlineClass = outlineClassOf(t.intersectionPct);
    t.widthClass = widthClassOf(t.ratioWithoutClawPct);
    t.oblongClass = oblongClassOf(t.windowPct);
    return f;
}

// Petal colour with veins fanning from the base, drawn into the colour layer; a claw of its own
// tint blends into the blade's colour over the last fifth of the claw.
void paintPetal(cv::Mat& colour, const Shape& sh, const Placement& pl, const PetalSpec& design, cv::RNG& rng) {
    const cv::Rect2d box = boundsOf([&] {
        std::vector<cv::Point2d> q;
        for (const auto& p : sh.outline()) q.push_back(pl.map(p));
        return q;
    }());
    // Padded because int() truncates and edge pixels are only partly covered, then clipped to the
    // image. The whole rectangle gets the colour, as the coverage decides later what shows;
    // neighbouring petals' rectangles therefore must not overlap.
    const cv::Rect area = cv::Rect(int(box.x) - 3, int(box.y) - 3, int(box.width) + 7, int(box.height) + 7) &
                          cv::Rect(0, 0, colour.cols, colour.rows);
    colour(area).setTo(cv::Scalar(design.colour[0], design.colour[1], design.colour[2]));
    // Black stands for no tint of its own.
    if (design.clawColour != cv::Vec3b(0, 0, 0)) {
        // The added 1 keeps the divisor positive. With the junction at 100 the blend is 21: full
        // claw colour up to v = 79, half at 89.5, blade colour from 100 on.
        const double blend = 0.2 * sh.junction() + 1;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x) {
                const double v = (cv::Point2d(x, y) - pl.origin).dot(pl.ev);
                const double w = std::clamp((sh.junction() - v) / blend, 0.0, 1.0);
                if (w <= 0) continue;
                cv::Vec3b& c = colour.at<cv::Vec3b>(y, x);
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = cv::saturate_cast<uchar>(w * design.clawColour[ch] + (1 - w) * design.colour[ch]);
            }
    }
    const double keep = design.veinShade;
    const cv::Scalar vein(design.colour[0] * keep, design.colour[1] * keep, design.colour[2] * keep);
    const int veins = 9;
    for (int k = 0; k < veins; ++k) {
        // Spreads the veins evenly from -1 at the left over 0 on the axis to 1 at the right.
        const double f = (k - (veins - 1) / 2.0) / ((veins - 1) / 2.0);
        std::vector<cv::Point> line;
        for (int i = 0; i <= 40; ++i) {
            const double s = double(i) / 40;
            const double v = sh.junction() * 0.3 + s * (sh.apexV() - sh.junction() * 0.3) * 0.97;
            // Staying at 85 % of the half-width keeps the veins off the edge. Each petal draws 9 *
            // 41 random numbers here; in renderCrop the noise comes from the same generator, so
            // changing the counts changes the noise too.
            const double u = f * 0.85 * sh.halfWidth(v) + rng.gaussian(0.3);
            const cv::Point2d q = pl.map({u, v});
            line.emplace_back(cvRound(q.x), cvRound(q.y));
        }
        cv::polylines(colour, line, false, vein, 1, cv::LINE_AA);
    }
}

// Grey level of the scanner's edge strip at pixel (x, y) of a crop of `size`; 0 away from it.
double stripLevel(const PetalSpec& d, cv::Size size, int x, int y) {
    double from = 0;
    switch (d.stripSide) {
        case CropSide::None:
            return 0;
        case CropSide::Top:
            from = y;
            break;
        case CropSide::Bottom:
            from = size.height - 1 - y;
            break;
        case CropSide::Left:
            from = x;
            break;
        case CropSide::Right:
            from = size.width - 1 - x;
            break;
    }
    if (from < d.stripWidthPx) return d.stripGrey;
    // Beyond the strip a glow fades out linearly from 55 % of its grey. With grey 100, width 10
    // and glow 20, the level is 55 at distance 10, 27.5 at 20 and 0 from 30 on. The lower bound of
    // 1 avoids dividing by zero.
    const double fade = (from - d.stripWidthPx) / std::max(1.0, d.stripGlowPx);
    return fade >= 1 ? 0 : 0.55 * d.stripGrey * (1 - fade);
}

// Composes petals over a noisy near-black background and encodes nothing: the caller writes JPEG.
// With `design`, a crop's soft focus and edge strip are drawn too.
cv::Mat compose(const cv::Mat& cover4, const cv::Mat& colour, cv::RNG& rng, const PetalSpec* design = nullptr) {
    cv::Mat alpha;
    cv::resize(cover4, alpha, colour.size(), 0, 0, cv::INTER_AREA);
    cv::Mat out(colour.size(), CV_8UC3);
    cv::Mat noise(colour.size(), CV_32FC3);
    // Drawn before the branch, so both ways of composing take the same noise from the generator.
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(3.0));
    const bool plain = !design || (design->blurSigmaPx <= 0 && design->stripSide == CropSide::None);
    if (plain) {
        for (int y = 0; y < out.rows; ++y) {
            const uchar* a = alpha.ptr<uchar>(y);
            const cv::Vec3b* c = colour.ptr<cv::Vec3b>(y);
            const cv::Vec3f* nz = noise.ptr<cv::Vec3f>(y);
            cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < out.cols; ++x) {
                const double w = a[x] / 255.0;
                for (int ch = 0; ch < 3; ++ch) {
                    // Background noise is 1.3 times the petal's. The second path weights it the
                    // same way at the end.
                    const double bg = 14 + 1.3 * nz[x][ch];
                    const double fg = c[x][ch] + nz[x][ch];
                    o[x][ch] = cv::saturate_cast<uchar>(w * fg + (1 - w) * bg);
                }
            }
        }
        return out;
    }
    // The optics blur the light that reaches the sensor; its noise comes after.
    cv::Mat light(colour.size(), CV_32FC3);
    for (int y = 0; y < out.rows; ++y) {
        const uchar* a = alpha.ptr<uchar>(y);
        const cv::Vec3b* c = colour.ptr<cv::Vec3b>(y);
        cv::Vec3f* l = light.ptr<cv::Vec3f>(y);
        for (int x = 0; x < out.cols; ++x) {
            const double w = a[x] / 255.0;
            // The strip replaces the dark background only where it is brighter, and the coverage
            // lets the petal hide it.
            const double bg = std::max(14.0, stripLevel(*design, out.size(), x, y));
            for (int ch = 0; ch < 3; ++ch) l[x][ch] = float(w * c[x][ch] + (1 - w) * bg);
        }
    }
    // Petal edge and strip are blurred together, in floating point so that nothing is rounded
    // before the noise. The zero size lets OpenCV derive the kernel from sigma.
    if (design->blurSigmaPx > 0) cv::GaussianBlur(light, light, {0, 0}, design->blurSigmaPx);
    for (int y = 0; y < out.rows; ++y) {
        const uchar* a = alpha.ptr<uchar>(y);
        const cv::Vec3f* l = light.ptr<cv::Vec3f>(y);
        const cv::Vec3f* nz = noise.ptr<cv::Vec3f>(y);
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < out.cols; ++x) {
            const double w = a[x] / 255.0;
            for (int ch = 0; ch < 3; ++ch)
                o[x][ch] = cv::saturate_cast<uchar>(l[x][ch] + nz[x][ch] * (w + 1.3 * (1 - w)));
        }
    }
    return out;
}

// Only the three points depend on the placement; turning and shifting leave lengths, ratios and
// classes unchanged.
PetalTruth placeTruth(const FrameTruth& f, const Placement& pl) {
    PetalTruth t = f.t;
    t.apexPx = pl.map(f.apex);
    t.basePx = pl.map(f.base);
    t.junctionPx = pl.map(f.junction);
    return t;
}

// The value itself keeps `margin` points from every threshold, and its whole range of
// uncertainty stays on the same side of each.
bool clearOf(double value, double lo, double hi, double margin, std::initializer_list<double> thresholds) {
    // A value that could not be computed is never certain. For thresholds 45 and 55 and a margin
    // of 2, the value 48 with a range of 44 to 50 fails: it is 3 away from 45, but its range
    // contains 45.
    if (!std::isfinite(value) || !std::isfinite(lo) || !std::isfinite(hi)) return false;
    for (double th : thresholds)
        if (std::abs(value - th) < margin || (lo <= th && th <= hi)) return false;
    return true;
}

}  // namespace

// Both 45 and 55 count as elliptique; NaN fails each comparison and gives an empty string.
std::string outlineClassOf(double p) {
    if (p < 45) return "ovale";
    if (p >= 45 && p <= 55) return "elliptique";
    if (p > 55) return "obovale";
    return "";
}
// The inner bounds are open, so exactly 50 or 90, like NaN, gives an empty string, while 110 is
// already large.
std::string widthClassOf(double r) {
    if (r >= 110) return "large";
    if (r > 90 && r < 110) return "orbiculaire";
    if (r > 50 && r < 90) return "etroit";
    if (r < 50) return "tres etroit";
    return "";
}
std::string oblongClassOf(double w) { return w <= 20 ? "oblong" : "pas oblong"; }

// The thresholds repeat those of outlineClassOf and must change with them. Only this class has a
// range of uncertainty; the other two pass their value as both ends, so the margin alone decides.
bool outlineClassCertain(const PetalTruth& t, double margin) {
    return clearOf(t.intersectionPct, t.intersectionLoPct, t.intersectionHiPct, margin, {45, 55});
}
bool widthClassCertain(const PetalTruth& t, double margin) {
    const double r = t.ratioWithoutClawPct;
    return clearOf(r, r, r, margin, {50, 90, 110});
}
bool oblongClassCertain(const PetalTruth& t, double margin) {
    return clearOf(t.windowPct, t.windowPct, t.windowPct, margin, {20});
}

const char* shapeName(BladeShape s) {
    switch (s) {
        case BladeShape::Ovate:
            return "ovate";
        case BladeShape::Elliptic:
            return "elliptic";
        case BladeShape::Obovate:
            return "obovate";
        case BladeShape::Orbicular:
            return "orbicular";
        case BladeShape::Narrow:
            return "narrow";
        case BladeShape::VeryNarrow:
            return "very-narrow";
        case BladeShape::Strap:
            return "strap";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

// Each preset overrides a few fields of a default PetalSpec, and Elliptic is the default itself,
// so changing the defaults alters the other shapes too.
PetalSpec presetSpec(BladeShape s) {
    PetalSpec p;
    switch (s) {
        case BladeShape::Ovate:
            p.widestAt = 0.32;
            p.widthMm = 6.5;
            break;
        case BladeShape::Elliptic:
            break;
        case BladeShape::Obovate:
            p.widestAt = 0.68;
            p.widthMm = 6.5;
            break;
        case BladeShape::Orbicular:
            p.bladeLengthMm = 9;
            p.widthMm = 9;
            p.clawWidthMm = 1.0;
            break;
        case BladeShape::Narrow:
            p.widthMm = 4.2;
            p.clawWidthMm = 0.7;
            break;
        case BladeShape::VeryNarrow:
            p.widthMm = 2.8;
            p.clawWidthMm = 0.6;
            break;
        case BladeShape::Strap:
            p.widthMm = 3.5;
            // Gives nearly parallel sides: at x = 0.5 the blade still has 99.95 % of its full
            // width.
            p.squareness = 8;
            p.clawWidthMm = 0.7;
            break;
    }
    return p;
}

// Places the outline at the origin first to learn its bounds, then shifts it so that they begin
// marginPx from the top left. The truth describes the sharp petal, before blur, strip and noise.
PetalCrop renderCrop(const PetalSpec& design, double angleDeg, int marginPx) {
    const Shape sh(design);
    const FrameTruth ft = computeTruth(sh);
    Placement pl = placement(angleDeg, {0, 0});
    std::vector<cv::Point2d> placed;
    for (const auto& p : sh.outline()) placed.push_back(pl.map(p));
    const cv::Rect2d b = boundsOf(placed);
    pl.origin = {marginPx - b.x, marginPx - b.y};
    const cv::Size size(int(std::ceil(b.width)) + 2 * marginPx + 1, int(std::ceil(b.height)) + 2 * marginPx + 1);

    // The same formula seeds each petal in a scan, so a design gets the same vein wobble in a crop
    // and in a scan.
    cv::RNG rng(design.seed * 7919 + 17);
    cv::Mat cover4 = cv::Mat::zeros(size.height * kSuper, size.width * kSuper, CV_8UC1);
    fillCoverage(cover4, sh, pl);
    cv::Mat colour(size, CV_8UC3, cv::Scalar::all(0));
    paintPetal(colour, sh, pl, design, rng);

    PetalCrop crop;
    crop.image = compose(cover4, colour, rng, &design);
    cv::Mat alpha;
    cv::resize(cover4, alpha, size, 0, 0, cv::INTER_AREA);
    // Comes from the coverage and not from the finished image, so blur and strip do not move the
    // mask's edge.
    crop.petalMask = alpha >= 128;
    crop.clawMask = cv::Mat::zeros(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            if (!crop.petalMask.at<uchar>(y, x)) continue;
            const cv::Point2d d = cv::Point2d(x, y) - pl.origin;
            const double v = d.dot(pl.ev), u = d.dot(pl.eu);
            // The same rule, with its half pixel of tolerance, by which computeTruth separates the
            // claw.
            if (v <= sh.junction() && std::abs(u) <= sh.halfClaw(v) + 0.5) crop.clawMask.at<uchar>(y, x) = 255;
        }
    crop.truth = placeTruth(ft, pl);
    return crop;
}

// Lays the petals out row by row in square cells. Petals without an angle of their own lie at 0
// degrees, and scan.petals keeps the order of the designs.
Scan renderScan(const std::vector<PetalSpec>& specs, const std::vector<double>& anglesDeg, std::uint64_t seed) {
    std::vector<Shape> shapes;
    double cell = 0;
    for (const auto& s : specs) {
        shapes.emplace_back(s);
        const auto& o = shapes.back().outline();
        const cv::Rect2d b = boundsOf(o);
        // The diagonal of the upright bounds, so a petal fits its cell at any angle. With 120
        // pixels added and a jitter of at most 20 each way, neighbouring bounds stay at least 80
        // apart.
        cell = std::max(cell, std::hypot(b.width, b.height));
    }
    cell += 120;  // well apart, with room for the cutting tool's margin
    const int n = int(specs.size());
    // Aims at about three columns for two rows: 5 petals give 3 columns and 2 rows.
    const int cols = std::max(1, int(std::ceil(std::sqrt(double(n) * 1.5))));
    const int rows = (n + cols - 1) / cols;
    const cv::Size size(int(cols * cell), int(rows * cell));
    cv::RNG rng(seed * 104729 + 3);
    cv::Mat cover4 = cv::Mat::zeros(size.height * kSuper, size.width * kSuper, CV_8UC1);
    cv::Mat colour(size, CV_8UC3, cv::Scalar::all(0));
    Scan scan;
    for (int i = 0; i < n; ++i) {
        const Shape& sh = shapes[i];
        const double angle = i < int(anglesDeg.size()) ? anglesDeg[i] : 0.0;
        Placement pl = placement(angle, {0, 0});
        std::vector<cv::Point2d> placed;
        for (const auto& p : sh.outline()) placed.push_back(pl.map(p));
        const cv::Rect2d b = boundsOf(placed);
        const cv::Point2d cellCentre((i % cols + 0.5) * cell, (i / cols + 0.5) * cell);
        const cv::Point2d jitter(rng.uniform(-20.0, 20.0), rng.uniform(-20.0, 20.0));
        // Puts the centre of the placed bounds, not the petal's base, on the jittered centre of
        // the cell.
        pl.origin = cellCentre + jitter - cv::Point2d(b.x + b.width / 2, b.y + b.height / 2);
        fillCoverage(cover4, sh, pl);
        cv::RNG petalRng(specs[i].seed * 7919 + 17);
        paintPetal(colour, sh, pl, specs[i], petalRng);
        ScanPetal sp;
        sp.truth = placeTruth(computeTruth(sh), pl);
        sp.centrePx = cellCentre + jitter;
        sp.angleDeg = angle;
        scan.petals.push_back(sp);
    }
    // Passes no design, so a scan shows neither blur nor edge strip even if its designs ask for
    // them.
    scan.image = compose(cover4, colour, rng);
    return scan;
}

Scan sampleScan(std::uint64_t seed) {
    std::vector<PetalSpec> specs = {presetSpec(BladeShape::Elliptic), presetSpec(BladeShape::Obovate),
                                    presetSpec(BladeShape::Ovate), presetSpec(BladeShape::Narrow),
                                    presetSpec(BladeShape::Orbicular)};
    specs[1].notchDepthMm = 0.8;
    specs[1].colour = {225, 230, 235};
    specs[2].colour = {120, 215, 240};
    specs[3].colour = {235, 190, 215};
    specs[4].clawLengthMm = 1.2;
    // Factor 10 keeps the petals' seeds apart between scans: seed 3 uses 30 to 34.
    for (size_t i = 0; i < specs.size(); ++i) specs[i].seed = seed * 10 + i;
    return renderScan(specs, {0, 37, 105, 200, 290}, seed);
}

// Four long petals, one at each edge of a square scan, each with its bounding box gapPx from that
// edge.
Scan edgeScan(std::uint64_t seed, double gapPx) {
    std::vector<PetalSpec> specs = {presetSpec(BladeShape::Narrow), presetSpec(BladeShape::Strap),
                                    presetSpec(BladeShape::Elliptic), presetSpec(BladeShape::VeryNarrow)};
    const double lengthsMm[] = {16, 17, 15, 16};
    specs[2].widthMm = 5;
    specs[1].colour = {225, 230, 235};
    specs[3].colour = {235, 190, 215};
    for (size_t i = 0; i < specs.size(); ++i) specs[i].bladeLengthMm = lengthsMm[i], specs[i].seed = seed * 10 + i;
    // Top: apex up-left; right: claw down-right; bottom: apex down; left: claw up-left.
    const double angles[] = {35, 62, 204, 228};

    std::vector<Shape> shapes;
    std::vector<cv::Rect2d> boxes;  // placed at origin 0
    double reach = 0;
    for (size_t i = 0; i < specs.size(); ++i) {
        shapes.emplace_back(specs[i]);
        const Placement pl = placement(angles[i], {0, 0});
        std::vector<cv::Point2d> placed;
        for (const auto& p : shapes.back().outline()) placed.push_back(pl.map(p));
        boxes.push_back(boundsOf(placed));
        reach = std::max({reach, boxes.back().width, boxes.back().height});
    }
    // A pinwheel: each box hugs its edge near one corner, leaving the middle free, so no two touch.
    const int side = int(std::ceil(2 * reach + 160));
    const cv::Size size(side, side);
    // The last pixel's coordinate, from which the right and bottom gaps are counted, and the
    // positions of the box centres along their edges.
    const double last = side - 1, nearC = 0.2 * side, farC = 0.8 * side;
    // One coordinate follows from the gap, the other from the centre along the edge. With a side
    // of 2000 and a gap of 5, the right-hand box ends at x = 1994.
    auto originFor = [&](size_t i) {
        const cv::Rect2d& b = boxes[i];
        const double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
        switch (i) {
            case 0:
                return cv::Point2d(nearC - cx, gapPx - b.y);
            case 1:
                return cv::Point2d(last - gapPx - (b.x + b.width), nearC - cy);
            case 2:
                return cv::Point2d(farC - cx, last - gapPx - (b.y + b.height));
            default:
                return cv::Point2d(gapPx - b.x, farC - cy);
        }
    };
    cv::RNG rng(seed * 104729 + 11);
    cv::Mat cover4 = cv::Mat::zeros(size.height * kSuper, size.width * kSuper, CV_8UC1);
    cv::Mat colour(size, CV_8UC3, cv::Scalar::all(0));
    Scan scan;
    for (size_t i = 0; i < specs.size(); ++i) {
        const Placement pl = placement(angles[i], originFor(i));
        fillCoverage(cover4, shapes[i], pl);
        cv::RNG petalRng(specs[i].seed * 7919 + 17);
        paintPetal(colour, shapes[i], pl, specs[i], petalRng);
        ScanPetal sp;
        sp.truth = placeTruth(computeTruth(shapes[i]), pl);
        sp.centrePx = pl.origin + cv::Point2d(boxes[i].x + boxes[i].width / 2, boxes[i].y + boxes[i].height / 2);
        sp.angleDeg = angles[i];
        scan.petals.push_back(sp);
    }
    scan.image = compose(cover4, colour, rng);
    return scan;
}

Scan variedScan(int count, double bladeLengthMm, std::uint64_t seed) {
    const BladeShape shapes[] = {BladeShape::Elliptic, BladeShape::Obovate, BladeShape::Ovate, BladeShape::Narrow,
                                 BladeShape::Orbicular};
    const double angles[] = {0, 37, 105, 200, 290};
    std::vector<PetalSpec> specs;
    std::vector<double> anglesDeg;
    for (int i = 0; i < count; ++i) {
        PetalSpec s = presetSpec(shapes[i % 5]);
        if (bladeLengthMm > 0) {
            // The width must be scaled first, as the factor needs the old length. Blade
            // proportions stay and the claw keeps its size: the orbicular 9 by 9 mm becomes 18 by
            // 18 for a length of 18. A length of 0 or less keeps the presets.
            s.widthMm *= bladeLengthMm / s.bladeLengthMm;
            s.bladeLengthMm = bladeLengthMm;
        }
        s.seed = seed * 100 + std::uint64_t(i);
        specs.push_back(s);
        // Each further round of five shapes is turned 11 degrees more, so repeats differ: petal 6
        // is obovate again, at 48 degrees instead of 37.
        anglesDeg.push_back(angles[i % 5] + 11.0 * (i / 5));
    }
    return renderScan(specs, anglesDeg, seed);
}

std::string truthCsv(const std::vector<ScanPetal>& petals) {
    std::ostringstream os;
    os << std::setprecision(10);
    // The order of these columns must match the values streamed below. The index is the petal's
    // position in the list, and a class without a name leaves its field empty.
    os << "index,centre_x,centre_y,angle_deg,apex_x,apex_y,base_x,base_y,width_mm,width_chord_mm,length_mm,"
          "length_without_claw_mm,length_without_claw_geometric_mm,claw_length_mm,notch_mm,"
          "intersection_pct,window_pct,window_level_pct,ratio_without_claw_pct,outline_class,width_class,"
          "oblong_class\n";
    for (size_t i = 0; i < petals.size(); ++i) {
        const ScanPetal& p = petals[i];
        const PetalTruth& t = p.truth;
        os << i << ',' << p.centrePx.x << ',' << p.centrePx.y << ',' << p.angleDeg << ',' << t.apexPx.x << ','
           << t.apexPx.y << ',' << t.basePx.x << ',' << t.basePx.y << ',' << t.widthMm << ',' << t.widthChordMm << ','
           << t.lengthWithClawMm << ',' << t.lengthWithoutClawMm << ',' << t.lengthWithoutClawGeometricMm << ','
           << t.clawLengthMm << ',' << t.notchDepthMm << ',' << t.intersectionPct << ',' << t.windowPct << ','
           << t.windowLevelPct << ',' << t.ratioWithoutClawPct << ',' << t.outlineClass << ',' << t.widthClass << ','
           << t.oblongClass << '\n';
    }
    return os.str();
}

}  // namespace petal_synth
