#include "petal_analysis.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "image_header.h"

namespace helpers {
namespace {

// The petal turned so that a chosen axis points up, with one width entry per row.
struct Frame {
    cv::Mat forward, inverse;  // 2x3: crop to turned canvas and back
    cv::Mat mask;
    std::vector<int> count, first, last;
    std::vector<char> cut;  // the row holds petal pixels on the crop's border
    int top = -1, bottom = -1;

    cv::Point2d toCrop(cv::Point2d p) const {
        const double* m = inverse.ptr<double>(0);
        const double* n = inverse.ptr<double>(1);
        return {m[0] * p.x + m[1] * p.y + m[2], n[0] * p.x + n[1] * p.y + n[2]};
    }
    int widthAt(int row) const { return row >= 0 && row < int(count.size()) ? count[row] : 0; }
};

// The petal's pixels within two pixels of the crop's border: where the crop cuts the petal.
cv::Mat borderPixels(const cv::Mat& mask) {
    cv::Mat band = cv::Mat::zeros(mask.size(), CV_8UC1);
    const int k = std::min({2, mask.cols, mask.rows});
    band.rowRange(0, k).setTo(255);
    band.rowRange(mask.rows - k, mask.rows).setTo(255);
    band.colRange(0, k).setTo(255);
    band.colRange(mask.cols - k, mask.cols).setTo(255);
    return band & mask;
}

// `axis` points from the base toward the apex; it comes out pointing up (toward row 0).
Frame turnedFrame(const cv::Mat& mask, const cv::Mat& border, cv::Point2d centre, cv::Point2d axis) {
    Frame f;
    const cv::Point2d u(-axis.y, axis.x), v(-axis.x, -axis.y);
    // Large enough for the whole petal turned about `centre`, whichever corner of its box is
    // farthest across and along the axis.
    const cv::Rect box = cv::boundingRect(mask);
    double reachU = 0, reachV = 0;
    for (const cv::Point2d corner :
         {cv::Point2d(box.x, box.y), cv::Point2d(box.x + box.width, box.y), cv::Point2d(box.x, box.y + box.height),
          cv::Point2d(box.x + box.width, box.y + box.height)}) {
        reachU = std::max(reachU, std::abs(u.dot(corner - centre)));
        reachV = std::max(reachV, std::abs(v.dot(corner - centre)));
    }
    const int cols = 2 * int(std::ceil(reachU)) + 4, rows = 2 * int(std::ceil(reachV)) + 4;
    f.forward = (cv::Mat_<double>(2, 3) << u.x, u.y, cols / 2.0 - u.dot(centre), v.x, v.y, rows / 2.0 - v.dot(centre));
    cv::invertAffineTransform(f.forward, f.inverse);

    cv::warpAffine(mask, f.mask, f.forward, {cols, rows}, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
    f.cut.assign(rows, 0);
    if (cv::countNonZero(border)) {
        cv::Mat turned;
        cv::warpAffine(border, turned, f.forward, {cols, rows}, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        for (int y = 0; y < rows; ++y) f.cut[y] = cv::countNonZero(turned.row(y)) > 0;
    }
    f.count.assign(rows, 0);
    f.first.assign(rows, -1);
    f.last.assign(rows, -1);
    for (int y = 0; y < rows; ++y) {
        const cv::Mat row = f.mask.row(y);
        const int n = cv::countNonZero(row);
        if (!n) continue;
        const uchar* px = row.ptr<uchar>();
        int a = 0, b = cols - 1;
        while (!px[a]) ++a;
        while (!px[b]) --b;
        f.count[y] = n;
        f.first[y] = a;
        f.last[y] = b;
        if (f.top < 0) f.top = y;
        f.bottom = y;
    }
    return f;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k];
}

// What the bottom end of a turned petal looks like: a claw (a stalk of steady width narrower
// than the blade, one run of pixels per row) or not.
struct BaseEnd {
    bool isClaw = false;
    double stalkLength = 0;  // rows from the end until the width clearly grows
    double junction = 0;     // distance from the base row's centre to the claw's upper edge
    double clawWidth = 0;
    double topWidth = 0;     // widest, for a claw whose sides run straight; 0 for a petiole, which may bend
    bool thin = false;       // much narrower than the blade, as a leaf's petiole
    bool petiole = false;    // thin and only a few pixels wide
    bool needsTint = false;  // a petiole rather short: a claw only in a tint of its own
    const char* why = "";    // why this end is no claw
    int cutRows = 0;         // rows at the end cut by the crop's border
    cv::Point2d base;        // in the turned frame
};

constexpr double kPetiolePx = 16;  // narrower than this (0.34 mm at 1200 dpi), a stalk is read as a petiole

BaseEnd examineBottom(const Frame& f, const PixelScale& px) {
    BaseEnd e;
    if (f.bottom < 0) return e;
    const int span = f.bottom - f.top;
    auto width = [&](int d) { return double(f.widthAt(f.bottom - d)); };
    int widest = 0;
    for (int c : f.count) widest = std::max(widest, c);
    // An end cut by the crop's border, straight or slanted, shows its true width only above
    // the cut: the stalk is read from there, its length still from the end.
    int d0 = 0;
    for (int d = 0, gap = 0; d < span / 2 && gap < px.whole(3); ++d) {
        if (f.cut[f.bottom - d])
            d0 = d + 1, gap = 0;
        else
            ++gap;
    }
    e.cutRows = d0;

    std::vector<double> near;
    const int s0 = d0 + px.whole(3);
    for (int d = s0; d <= d0 + px.whole(8) && d < span; ++d) near.push_back(width(d));
    const double w0 = quantile(near, 0.5);
    // A claw is at least a few pixels wide and clearly narrower than the blade.
    if (w0 < px.length(3) || w0 > 0.6 * widest) return e.why = "w0", e;

    // The stalk runs up to where the width leaves it for good on its way to the blade; a knob
    // or a bend along a leaf's petiole, wider for a while, is part of it.
    const double grown = 1.3 * w0 + px.length(2);
    auto smooth = [&](int d) {
        double v[3] = {width(d - 1), width(d), width(d + 1)};
        std::sort(v, v + 3);
        return v[1];
    };
    const double bladeLevel = std::max(0.3 * widest, 1.5 * grown);
    int stalk = s0;
    for (int d = s0; d < span - 3 && smooth(d) <= bladeLevel; ++d)
        if (smooth(d) <= grown) stalk = d + 1;
    int above = 0;
    for (int d = s0; d < stalk; ++d) above += smooth(d) > grown;
    e.stalkLength = stalk;
    if (stalk - d0 < px.length(10) || stalk > 0.9 * span) return e.why = "short", e;
    if (above > 0.5 * (stalk - s0)) return e.why = "knobs", e;
    // A claw is a fair share of the blade's width; a much thinner stalk counts only when it is
    // several times longer than wide, like a leaf's petiole, not a short drawn-out tip.
    e.thin = w0 < 0.06 * widest;
    // A stalk of a few pixels, as a leaf's petiole or a drawn-out tip is: several times longer than
    // wide to count, and a shorter one only when its own tint sets it apart from the blade (checked by
    // the caller). A claw that is merely narrow beside a wide blade is read like any other.
    e.petiole = e.thin && w0 < px.length(kPetiolePx);
    if (e.petiole && (stalk < 4 * w0 || stalk < 0.04 * span)) return e.why = "thin", e;
    e.needsTint = e.petiole && (stalk < 10 * w0 || stalk < 0.12 * span);

    std::vector<double> ws;
    int singleRun = 0;
    for (int d = s0; d < stalk; ++d) {
        const int r = f.bottom - d;
        ws.push_back(width(d));
        singleRun += f.count[r] >= 0.9 * (f.last[r] - f.first[r] + 1);
    }
    const double med = quantile(ws, 0.5);
    if (singleRun < 0.9 * ws.size()) return e.why = "lobes", e;  // lobes, not a stalk
    // A taper, not a stalk; a short one must be steadier still, or the rounded end of a lobe would pass.
    // A petiole's few pixels of width vary with every knob and bend by more than a quarter.
    const double spread = quantile(ws, 0.9) - quantile(ws, 0.1);
    const double allowed = std::max(0.25 * med + px.length(2), e.petiole ? 0.035 * widest : 0.0);
    if (spread > allowed || (stalk - d0 < px.length(20) && spread > 0.15 * med + px.length(2))) {
        // A claw widening or narrowing steadily toward the blade: steady about a straight line of
        // gentle slope, where the rounded end of a lobe or a blade's tip curves.
        // A claw narrowing toward the blade is read up to its neck, not into the blade beyond.
        size_t neck = 0;
        for (size_t i = 1; i < ws.size(); ++i)
            if (smooth(s0 + int(i)) <= smooth(s0 + int(neck))) neck = i;
        if (double(neck) >= px.length(10) && smooth(s0 + int(neck)) < 0.85 * smooth(s0)) ws.resize(neck + 1);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const double n = double(ws.size());
        for (size_t i = 0; i < ws.size(); ++i) sx += double(i), sy += ws[i], sxx += double(i) * i, sxy += i * ws[i];
        const double den = n * sxx - sx * sx;
        const double slope = den > 0 ? (n * sxy - sx * sy) / den : 0, icpt = (sy - slope * sx) / std::max(1.0, n);
        std::vector<double> residual;
        for (size_t i = 0; i < ws.size(); ++i) residual.push_back(ws[i] - (icpt + slope * double(i)));
        const double wobble = quantile(residual, 0.9) - quantile(residual, 0.1);
        // Narrowing toward the blade may be steeper: no tip or lobe narrows away from its end.
        if (slope > 1.0 || slope < -2.5 || wobble > 0.12 * med + px.length(2)) return e.why = "spread", e;
    }

    if (e.petiole) {
        // A petiole does not widen into the blade: it ends where the blade begins, judged by the
        // stalk's own width rather than by a knob at its end.
        const double stalkLevel = 1.15 * med + px.length(1.5);
        int end = s0;
        for (int k = s0; k < stalk; ++k)
            if (smooth(k) <= stalkLevel) end = k + 1;
        e.junction = end - 0.5;
        e.clawWidth = med;
    } else {
        // Straight-line fit of the stalk's width, so a widening claw is followed. The fit starts
        // on the stalk's first rows and is redone over most of the claw found with it, so a claw
        // that widens steadily is not cut short by a line drawn from its narrow end alone.
        const double tol = std::max(px.length(1.5), 0.06 * w0);
        int fitEnd = std::max(s0 + px.whole(4), d0 + std::max(px.whole(5), int(0.7 * (stalk - d0))));
        double icpt = 0, slope = 0;
        auto fit = [&](int k) { return icpt + slope * k; };
        int d = s0;
        for (int pass = 0; pass < 4; ++pass) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
            for (int k = s0; k <= fitEnd; ++k) {
                const double w = width(k);
                sx += k, sy += w, sxx += double(k) * k, sxy += k * w, ++n;
            }
            const double den = n * sxx - sx * sx;
            slope = den > 0 ? (n * sxy - sx * sy) / den : 0;
            icpt = (sy - slope * sx) / n;
            d = s0;
            while (d < span - 3 &&
                   !(width(d) > fit(d) + tol && width(d + 1) > fit(d + 1) + tol && width(d + 2) > fit(d + 2) + tol))
                ++d;
            // Back to where the blade starts to add to the claw's width.
            while (d > s0 && width(d - 1) > fit(d - 1) + px.length(1.0)) --d;
            const int longer = std::max(s0 + px.whole(4), d0 + std::max(px.whole(5), int(0.8 * (d - d0))));
            if (longer <= fitEnd) break;
            fitEnd = longer;
        }
        e.junction = d - 0.5;
        e.clawWidth = fit((d + d0) / 2);
        if (d0 == 0) e.topWidth = std::max(fit(s0), fit(d));  // its widest; a cut end's axis is less sure
    }

    if (e.junction - d0 < px.length(8)) return e.why = "short junction", e;

    double cx = 0;
    int rows = 0;
    for (int k = 0; k <= px.whole(5) && k < span; ++k) {
        const int r = f.bottom - k;
        if (f.count[r]) cx += (f.first[r] + f.last[r]) / 2.0, ++rows;
    }
    e.base = {rows ? cx / rows : (f.first[f.bottom] + f.last[f.bottom]) / 2.0, double(f.bottom)};
    e.isClaw = true;
    return e;
}

// The extreme end of the petal in direction `outward`: the mean of the pixels within `depth`
// of the farthest one, placed at the farthest one's level. Read on the crop itself, so no
// resampling shifts it.
cv::Point2d extremePoint(const cv::Mat& mask, cv::Point2d origin, cv::Point2d outward, double depth) {
    const cv::Point2d across(-outward.y, outward.x);
    double far = -1e18;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x)
            if (row[x]) far = std::max(far, (cv::Point2d(x, y) - origin).dot(outward));
    }
    double sum = 0;
    int n = 0;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x)
            if (row[x] && (cv::Point2d(x, y) - origin).dot(outward) >= far - depth)
                sum += (cv::Point2d(x, y) - origin).dot(across), ++n;
    }
    return origin + outward * far + across * (n ? sum / n : 0.0);
}

bool insideMask(const cv::Mat& mask, cv::Point2d p) {
    const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
    return x >= 0 && y >= 0 && x < mask.cols && y < mask.rows && mask.at<uchar>(y, x);
}

// Apex: walking the axis from the junction, the last petal point. When petal rises beyond it
// on both sides the apex is notched and this is the bottom of the cleft; otherwise it is the
// tip, unless the petal's farthest point lies clearly off the axis (an oblique tip).
cv::Point2d findApex(const cv::Mat& mask, cv::Point2d base, cv::Point2d axis, double junction, bool& notched,
                     const PixelScale& px) {
    // From the petal's centre when it lies on the axis: a bent claw can leave the axis right at the
    // junction, long before the blade ends.
    const cv::Moments m = cv::moments(mask, true);
    const double fromCentre = m.m00 > 0 ? (cv::Point2d(m.m10 / m.m00, m.m01 / m.m00) - base).dot(axis) : 0.0;
    double t = insideMask(mask, base + axis * fromCentre) ? std::max(junction, fromCentre) : junction;
    while (insideMask(mask, base + axis * (t + 0.25))) t += 0.25;
    const cv::Point2d exit = base + axis * t;
    const cv::Point2d across(-axis.y, axis.x);
    int left = 0, right = 0;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (!row[x]) continue;
            const cv::Point2d d = cv::Point2d(x, y) - base;
            if (d.dot(axis) <= t + px.length(1)) continue;
            const double side = d.dot(across);
            left += side < -px.length(1.5);
            right += side > px.length(1.5);
        }
    }
    notched = left >= px.area(3) && right >= px.area(3);
    if (notched) return exit;
    const cv::Point2d tip = extremePoint(mask, base, axis, px.length(1.0));
    return (tip - base).dot(axis) - t <= std::max(px.length(3.0), 0.02 * t) ? exit : tip;
}

cv::Point2d unit(cv::Point2d v) {
    const double n = std::hypot(v.x, v.y);
    return n > 0 ? v / n : cv::Point2d(0, -1);
}

// Directions (base toward apex) worth trying: both ways along the principal axis, and from
// every narrow part that an opening scaled to the blade's width removes, toward the centre.
std::vector<cv::Point2d> candidateAxes(const cv::Mat& mask, cv::Point2d centre, const PixelScale& px) {
    std::vector<cv::Point2d> axes;
    const cv::Moments m = cv::moments(mask, true);
    const double theta = 0.5 * std::atan2(2 * m.mu11, m.mu20 - m.mu02);
    axes.emplace_back(std::cos(theta), std::sin(theta));
    axes.emplace_back(-std::cos(theta), -std::sin(theta));

    cv::Mat dist;
    cv::distanceTransform(mask, dist, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    double inscribed = 0;
    cv::minMaxLoc(dist, nullptr, &inscribed);
    const double radius = 0.4 * inscribed;
    const cv::Mat core = dist > radius;
    cv::Mat toCore;
    cv::distanceTransform(~core, toCore, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    const cv::Mat narrow = mask & (toCore > radius);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(narrow, labels, stats, centroids, 8, CV_32S);
    for (int i = 1; i < n; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < px.area(15)) continue;
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        double far = -1;
        cv::Point2d tip;
        for (int y = box.y; y < box.y + box.height; ++y) {
            const int* l = labels.ptr<int>(y);
            for (int x = box.x; x < box.x + box.width; ++x)
                if (l[x] == i) {
                    const double d = std::hypot(x - centre.x, y - centre.y);
                    if (d > far) far = d, tip = {double(x), double(y)};
                }
        }
        const cv::Point2d a = unit(centre - tip);
        bool seen = false;
        for (const auto& b : axes) seen = seen || a.dot(b) > std::cos(8 * CV_PI / 180);
        if (!seen) axes.push_back(a);
    }
    return axes;
}

// The claw of a candidate: petal pixels no farther than `junction` along `axis` from `base`, joined to the
// base; empty when no such pixel lies near the base.
cv::Mat clawRegion(const cv::Mat& petalMask, cv::Point2d base, cv::Point2d axis, double junction,
                   double halfWidth = 0) {
    const cv::Point2d across(-axis.y, axis.x);
    cv::Mat below = cv::Mat::zeros(petalMask.size(), CV_8UC1);
    for (int y = 0; y < below.rows; ++y) {
        const uchar* in = petalMask.ptr<uchar>(y);
        uchar* out = below.ptr<uchar>(y);
        for (int x = 0; x < below.cols; ++x) {
            const cv::Point2d d = cv::Point2d(x, y) - base;
            if (in[x] && d.dot(axis) <= junction && (halfWidth <= 0 || std::abs(d.dot(across)) <= halfWidth))
                out[x] = 255;
        }
    }
    // Only the part joined to the base: a lobe hanging beside the claw is not claw.
    cv::Point seed(int(std::lround(base.x)), int(std::lround(base.y)));
    seed.x = std::clamp(seed.x, 0, below.cols - 1);
    seed.y = std::clamp(seed.y, 0, below.rows - 1);
    if (!below.at<uchar>(seed)) {
        // The nearest claw pixel around the rounded base; offsets stay relative to that one point.
        const cv::Point start = seed;
        double bestD = 1e18;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const cv::Point q = start + cv::Point(dx, dy);
                const double d = std::hypot(dx, dy);
                if (d < bestD && q.inside(cv::Rect(0, 0, below.cols, below.rows)) && below.at<uchar>(q)) {
                    bestD = d;
                    seed = q;
                }
            }
        if (bestD > 1e17) return cv::Mat::zeros(below.size(), CV_8UC1);
    }
    cv::Mat claw = cv::Mat::zeros(below.rows + 2, below.cols + 2, CV_8UC1);
    cv::floodFill(below, claw, seed, cv::Scalar(255), nullptr, 0, 0, 8 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    return claw(cv::Rect(1, 1, below.cols, below.rows)).clone();
}

// Pixels of `region` on lines (rows when `alongRows`, else columns) that repeat their neighbour line
// exactly, within the rounding of a JPEG, for at least `kRun` lines one after the other; and how much those
// lines vary along themselves (mean step between neighbouring pixels, in grey levels). Lines with fewer
// than 3 pixels in common are not compared.
struct Repeats {
    int pixels = 0;
    double texture = 0;
};
Repeats repeatedLines(const cv::Mat& grey, const cv::Mat& region, bool alongRows) {
    constexpr int kRun = 6;  // no accident of noise once a few lines long
    const int lines = alongRows ? region.rows : region.cols, length = alongRows ? region.cols : region.rows;
    auto at = [&](const cv::Mat& m, int line, int k) {
        return alongRows ? m.at<uchar>(line, k) : m.at<uchar>(k, line);
    };
    Repeats r;
    int run = 0, runPixels = 0, texturedLines = 0;
    double runTexture = 0, textureSum = 0;
    auto endRun = [&] {
        if (run >= kRun) r.pixels += runPixels, textureSum += runTexture, texturedLines += run;
        run = 0, runPixels = 0, runTexture = 0;
    };
    for (int a = 0; a + 1 < lines; ++a) {
        int common = 0, steps = 0;
        double stepSum = 0;
        bool same = true;
        for (int k = 0; k < length && same; ++k) {
            if (!at(region, a, k) || !at(region, a + 1, k)) continue;
            ++common;
            same = std::abs(int(at(grey, a, k)) - int(at(grey, a + 1, k))) <= 2;
            if (k + 1 < length && at(region, a, k + 1))
                stepSum += std::abs(int(at(grey, a, k)) - int(at(grey, a, k + 1))), ++steps;
        }
        if (common < 3 || !same) {
            endRun();
            continue;
        }
        ++run;
        runPixels += common;
        runTexture += steps ? stepSum / steps : 0.0;
    }
    endRun();
    r.texture = texturedLines ? textureSum / texturedLines : 0.0;
    return r;
}

// A candidate claw that no botanist would call one: a band of repeated rows or columns, which is what a
// cut from beyond the scan is filled with when the scan's edge pixels are repeated; or a stalk running
// along the crop's border, such as the scanner's bright edge line joined to the petal.
bool fillOrBorderLine(const cv::Mat& grey, const cv::Mat& claw, cv::Point2d axis, const PixelScale& px) {
    const cv::Rect box = cv::boundingRect(claw);
    if (box.empty()) return false;
    const cv::Mat region = claw(box), patch = grey(box);
    const int total = cv::countNonZero(claw);
    // The filled band repeats the frame's edge along a row or a column of the crop, whichever way the stalk
    // seems to run, over a good share of the candidate. A claw drawn in one flat colour repeats too and stays a claw; a
    // filled band keeps the blade's texture across.
    // The band lies beyond the scan, so it reaches the crop's border; a claw ending inside the crop whose
    // rows are alike only because a scan at a lower resolution averages its noise away is no band.
    constexpr int kBorder = 2;
    const bool reachesBorder = box.x < kBorder || box.y < kBorder || box.x + box.width > claw.cols - kBorder ||
                               box.y + box.height > claw.rows - kBorder;
    for (bool alongRows : {true, false}) {
        if (!reachesBorder) break;
        const Repeats repeats = repeatedLines(patch, region, alongRows);
        if (repeats.pixels >= 0.25 * total && repeats.texture >= 1.5) return true;
    }
    // Along the border: most of the stalk within 20 pixels of one side and drawn out along it, as no claw
    // is; a claw meets the border end on, its free end toward it.
    constexpr int kNearPx = 20;
    const int near = std::min({px.whole(kNearPx), claw.cols, claw.rows});
    // Drawn out along a side, or found with its axis running along one: a claw points into the border.
    const bool longDown = (box.height >= 4 * box.width && box.height >= px.length(40)) || std::abs(axis.y) > 0.9;
    const bool longAcross = (box.width >= 4 * box.height && box.width >= px.length(40)) || std::abs(axis.x) > 0.9;
    int best = 0;
    if (longDown) {
        best = std::max(best, cv::countNonZero(claw.colRange(0, near)));
        best = std::max(best, cv::countNonZero(claw.colRange(claw.cols - near, claw.cols)));
    }
    if (longAcross) {
        best = std::max(best, cv::countNonZero(claw.rowRange(0, near)));
        best = std::max(best, cv::countNonZero(claw.rowRange(claw.rows - near, claw.rows)));
    }
    return best >= 0.8 * total;
}

// Chromaticity distance between the mean colour of `claw` and that of the rest of the petal, away
// from the claw: 0 for one colour throughout, about 0.05 for a white claw on a yellow blade.
constexpr double kTintMargin = 0.02;
double tintDistance(const cv::Mat& bgr, const cv::Mat& petal, const cv::Mat& claw, const PixelScale& px) {
    if (cv::countNonZero(claw) == 0) return 0;
    cv::Mat away;
    const int reach = 2 * px.whole(10) + 1;
    cv::dilate(claw, away, cv::getStructuringElement(cv::MORPH_ELLIPSE, {reach, reach}));
    const cv::Mat blade = petal & ~away;
    if (cv::countNonZero(blade) == 0) return 0;
    auto chroma = [](cv::Scalar c) {
        const double sum = c[0] + c[1] + c[2];
        return sum > 0 ? cv::Vec3d(c[0] / sum, c[1] / sum, c[2] / sum) : cv::Vec3d(0, 0, 0);
    };
    return cv::norm(chroma(cv::mean(bgr, claw)) - chroma(cv::mean(bgr, blade)));
}

}  // namespace

PixelScale pixelScaleOfFile(const std::string& path) {
    // Below 50 dpi a petal is a handful of pixels, above 9600 a crop outgrows the memory: no scan is made so.
    constexpr double kReferenceDpi = 1200, kMinDpi = 50, kMaxDpi = 9600;
    PixelScale s;
    const std::optional<double> dpi = corolane::dotsPerInchFromHeader(path);
    if (dpi && *dpi >= kMinDpi && *dpi <= kMaxDpi && *dpi != kReferenceDpi) s.factor = *dpi / kReferenceDpi;
    return s;
}

int petalThreshold(const cv::Mat& grey) {
    // Medians of the dark surround and of everything brighter: the petal's edge lies halfway
    // between them, where its outline is half petal and half background. A glow of the scanner's
    // light around a petal, or a faint edge strip, is brighter than the surround but stays below.
    int histogram[256] = {0};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) ++histogram[row[x]];
    }
    auto median = [&](int from, int to) {
        long total = 0;
        for (int v = from; v <= to; ++v) total += histogram[v];
        long seen = 0;
        for (int v = from; v <= to; ++v)
            if ((seen += histogram[v]) * 2 >= total && total > 0) return v;
        return from;
    };
    const int dark = median(0, kDarkGrey), bright = median(kDarkGrey + 1, 255);
    return std::max(kDarkGrey, (dark + bright) / 2);
}

cv::Mat petalMaskOf(const cv::Mat& bgr, int minArea) {
    if (bgr.empty()) return {};
    cv::Mat grey;
    if (bgr.channels() == 3)
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    else
        grey = bgr;
    const cv::Mat bright = grey > petalThreshold(grey);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(bright, labels, stats, centroids, 8, CV_32S);
    int best = 0, bestArea = 0;
    for (int i = 1; i < n; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) > bestArea) bestArea = stats.at<int>(i, cv::CC_STAT_AREA), best = i;
    if (best == 0 || bestArea < minArea) return {};
    std::vector<std::vector<cv::Point>> outer;
    cv::findContours(labels == best, outer, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::Mat mask = cv::Mat::zeros(grey.size(), CV_8UC1);
    cv::drawContours(mask, outer, -1, cv::Scalar(255), cv::FILLED);
    return mask;
}

cv::Mat petalMaskOf(const cv::Mat& bgr, const PixelScale& scale) {
    return petalMaskOf(bgr, int(std::lround(scale.area(kMinPetalArea))));
}

AnalysisResult analysePetal(const cv::Mat& bgr, std::optional<cv::Point2d> clawHint, const PixelScale& px) {
    AnalysisResult result;
    const cv::Mat mask = petalMaskOf(bgr, px);
    if (mask.empty()) {
        result.error = "no petal found: nothing brighter than the background";
        return result;
    }
    const cv::Moments m = cv::moments(mask, true);
    const cv::Point2d centre(m.m10 / m.m00, m.m01 / m.m00);
    const cv::Mat border = borderPixels(mask);
    cv::Mat grey;
    if (bgr.channels() == 3)
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    else
        grey = bgr;

    struct Choice {
        cv::Point2d axis;
        Frame frame;
        BaseEnd end;
        double tint = 0;  // how far the claw's colour lies from the blade's
    };
    std::optional<Choice> best;
    auto baseOf = [&](const Choice& c) {
        // Laterally, the middle of the claw's end; along the axis, its last pixel.
        const cv::Point2d rough = c.frame.toCrop(c.end.base);
        return extremePoint(mask, rough, -c.axis, px.length(5.0));
    };
    // False for a band of the crop's border; else the claw's tint against the blade's.
    auto judge = [&](Choice& c) {
        const cv::Mat claw = clawRegion(mask, baseOf(c), c.axis, c.end.junction);
        if (fillOrBorderLine(grey, claw, c.axis, px)) return false;
        c.tint = bgr.channels() == 3 ? tintDistance(bgr, mask, claw, px) : 0.0;
        return !c.end.needsTint || c.tint > kTintMargin;
    };
    for (const cv::Point2d& a : candidateAxes(mask, centre, px)) {
        Frame f = turnedFrame(mask, border, centre, a);
        BaseEnd e = examineBottom(f, px);
        if (!e.isClaw) continue;
        Choice c{a, std::move(f), e};
        if (!judge(c)) continue;
        bool better = !best;
        if (best) {
            if (clawHint) {
                better = cv::norm(baseOf(c) - *clawHint) < cv::norm(baseOf(*best) - *clawHint);
            } else if ((c.end.cutRows > 0) != (best->end.cutRows > 0)) {
                // A blade cut by the border can end in a straight stalk-like strip; an end
                // inside the crop is the likelier claw.
                better = c.end.cutRows == 0;
            } else if (std::abs(c.tint - best->tint) > kTintMargin) {
                // A claw is often paler or greener than its blade; a drawn-out tip has the blade's colour.
                better = c.tint > best->tint;
            } else if (c.end.thin != best->end.thin) {
                better = !c.end.thin;
            } else {
                better = c.end.stalkLength > best->end.stalkLength;
            }
        }
        if (better) best = std::move(c);
    }
    if (!best && clawHint) {
        // No stalk of its own, but another program marked the claw: take the end it marks.
        PetalAnalysis p;
        p.petalMask = mask;
        p.axis = unit(centre - *clawHint);
        p.base = extremePoint(mask, *clawHint, -p.axis, px.length(5.0));
        p.axis = unit(centre - p.base);
        p.junctionPx = 0;
        p.apex = findApex(mask, p.base, p.axis, cv::norm(centre - p.base), p.notched, px);
        result.petal = p;
        return result;
    }
    if (!best) {
        result.error = "no claw found: neither end of the petal narrows to a stalk";
        return result;
    }
    // Settle the axis on the line from the base through the petal's centre.
    for (int pass = 0; pass < 2; ++pass) {
        const cv::Point2d a = unit(centre - baseOf(*best));
        if (pass > 0 && a.dot(best->axis) > std::cos(0.05 * CV_PI / 180)) break;  // settled
        Frame f = turnedFrame(mask, border, centre, a);
        BaseEnd e = examineBottom(f, px);
        if (!e.isClaw) break;
        Choice settled{a, std::move(f), e};
        if (!judge(settled)) break;
        best = std::move(settled);
    }

    PetalAnalysis p;
    p.petalMask = mask;
    p.axis = best->axis;
    p.base = baseOf(*best);
    p.junctionPx = best->end.junction;
    p.clawWidthPx = best->end.clawWidth;
    p.clawTopWidthPx = best->end.topWidth;
    p.apex = findApex(mask, p.base, p.axis, p.junctionPx, p.notched, px);
    result.petal = p;
    return result;
}

namespace {

// Share of the petal that its mirror image about the line through `centre` along `dir` covers.
double mirrorOverlap(const cv::Mat& mask, cv::Point2d centre, cv::Point2d dir) {
    // Reflection p' = c + 2 ((p - c).d) d - (p - c).
    const double a = 2 * dir.x * dir.x - 1, b = 2 * dir.x * dir.y, d = 2 * dir.y * dir.y - 1;
    const cv::Mat m = (cv::Mat_<double>(2, 3) << a, b, centre.x - a * centre.x - b * centre.y, b, d,
                       centre.y - b * centre.x - d * centre.y);
    cv::Mat mirrored;
    cv::warpAffine(mask, mirrored, m, mask.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
    const int total = cv::countNonZero(mask);
    return total ? double(cv::countNonZero(mirrored & mask)) / total : 0.0;
}

}  // namespace

std::optional<cv::Point2d> baseFromOutline(const cv::Mat& bgr, std::string& why, const PixelScale& px) {
    const cv::Mat mask = petalMaskOf(bgr, px);
    if (mask.empty()) {
        why = "no petal found: nothing brighter than the background";
        return std::nullopt;
    }
    const cv::Moments m = cv::moments(mask, true);
    const cv::Point2d centre(m.m10 / m.m00, m.m01 / m.m00);
    const double theta = 0.5 * std::atan2(2 * m.mu11, m.mu20 - m.mu02);
    const cv::Point2d along(std::cos(theta), std::sin(theta)), across(-along.y, along.x);
    // A petal is symmetric about the line from its base to its apex, whether that runs along its
    // length or, for a petal wider than long, across it.
    const double symAlong = mirrorOverlap(mask, centre, along), symAcross = mirrorOverlap(mask, centre, across);
    constexpr double kClearlyMoreSymmetric = 0.02;
    if (std::abs(symAlong - symAcross) < kClearlyMoreSymmetric) {
        why = "no claw found, and the outline is as symmetric across as along: apex and base cannot be told apart";
        return std::nullopt;
    }
    const cv::Point2d axis = symAlong > symAcross ? along : across;
    // Of the two ends, the notched one is the apex.
    bool notchedPlus = false, notchedMinus = false;
    const cv::Point2d endPlus = extremePoint(mask, centre, axis, px.length(5.0)),
                      endMinus = extremePoint(mask, centre, -axis, px.length(5.0));
    findApex(mask, endMinus, axis, 0.0, notchedPlus, px);
    findApex(mask, endPlus, -axis, 0.0, notchedMinus, px);
    if (notchedPlus == notchedMinus) {
        why = "no claw found, and no notch at either end: apex and base cannot be told apart";
        return std::nullopt;
    }
    return notchedPlus ? endMinus : endPlus;
}

// The blade's shoulders beside the junction are not claw: a claw with straight sides is kept within them,
// so one row more or less at the junction does not widen it.
cv::Mat clawMaskOf(const PetalAnalysis& p) {
    return clawRegion(p.petalMask, p.base, p.axis, p.junctionPx, p.clawTopWidthPx > 0 ? p.clawTopWidthPx / 2 + 0.5 : 0);
}

}  // namespace helpers
