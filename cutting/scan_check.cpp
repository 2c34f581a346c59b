#include "scan_check.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "cut_constants.h"

namespace sectorin {

namespace {

// One decimal with a comma, as a French reader writes it.
std::string frenchNumber(double value) {
    std::ostringstream os;
    os << std::fixed << std::setprecision(1) << value;
    std::string s = os.str();
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double cross(const cv::Point2d& a, const cv::Point2d& b) { return a.x * b.y - a.y * b.x; }

// The outline walked at even steps, at most `most` points: a waist lies anywhere along a straight run,
// and the search over pairs stays small on long ragged outlines.
std::vector<cv::Point2d> evenlySpaced(const Outline& o, std::size_t most) {
    const double perimeter = cv::arcLength(o, true);
    const std::size_t m = std::max<std::size_t>(16, std::min<std::size_t>(most, std::size_t(perimeter)));
    const double step = perimeter / double(m);
    std::vector<cv::Point2d> q;
    q.reserve(m);
    double along = 0;  // where the current segment starts
    std::size_t k = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const double at = double(i) * step;
        for (;;) {
            const cv::Point2d a(o[k % o.size()]), b(o[(k + 1) % o.size()]);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (at <= along + length || k + 1 >= o.size()) {
                const double t = length > 0 ? std::min(1.0, (at - along) / length) : 0;
                q.push_back(a + (b - a) * t);
                break;
            }
            along += length;
            ++k;
        }
    }
    return q;
}

std::string cropWarning(const std::string& crop, const std::string& text) {
    return std::string(kWarningPrefix) + kCropWarningLead + crop + " " + text;
}

}  // namespace

bool OutlineShape::isStrip() const { return elongation() >= kStripElongation; }

OutlineShape outlineShape(const Outline& o) {
    OutlineShape shape;
    if (o.empty()) return shape;
    const cv::RotatedRect rect = cv::minAreaRect(o);
    shape.longSidePx = std::max(rect.size.width, rect.size.height);
    shape.shortSidePx = std::min(rect.size.width, rect.size.height);
    shape.areaPx = std::abs(cv::contourArea(o));
    if (o.size() < 4 || shape.areaPx <= 0) return shape;

    // The narrowest waist: two points of the outline whose segment cuts it into two large parts.
    const std::vector<cv::Point2d> q = evenlySpaced(o, kWaistSamples);
    const std::size_t m = q.size();
    // Twice the signed area enclosed from point 0 to point k, so that any cut's two parts cost nothing.
    std::vector<double> run(m + 1, 0.0);
    for (std::size_t k = 0; k < m; ++k) run[k + 1] = run[k] + cross(q[k], q[(k + 1) % m]);
    const double whole = run[m];
    if (whole == 0) return shape;
    const double smallestPart = kLobeMinAreaShare * std::abs(whole) / 2;
    // No neck can pass that is longer than this share of the width of half the outline.
    const double longestNeck2 = kWaistSearchShare * kWaistSearchShare * std::abs(whole) / 4;
    double bestShare = -1, bestNeck = -1, bestBulge = -1;
    for (std::size_t i = 0; i < m; ++i) {
        double share_i = -1;
        std::size_t j_i = 0;
        bool smallerFirst = true;  // the smaller part is the run from i to j
        for (std::size_t j = i + 2; j < m; ++j) {
            const double dx = q[i].x - q[j].x, dy = q[i].y - q[j].y, neck2 = dx * dx + dy * dy;
            if (neck2 > longestNeck2) continue;
            const double part = run[j] - run[i] + cross(q[j], q[i]), rest = whole - part;
            // A cut outside the outline leaves a part turning the other way.
            if (part * whole <= 0 || rest * whole <= 0) continue;
            const double smaller = std::min(std::abs(part), std::abs(rest)) / 2;
            if (smaller < smallestPart) continue;
            const double share = std::sqrt(neck2 / smaller);
            if (share_i < 0 || share < share_i) {
                share_i = share;
                j_i = j;
                smallerFirst = std::abs(part) <= std::abs(rest);
            }
        }
        if (share_i < 0) continue;
        if (bestShare < 0 || share_i < bestShare) bestShare = share_i;
        // How far the smaller part reaches along the cut, beyond its ends: a lobe bulges, a cut petal does not.
        const cv::Point2d along = q[j_i] - q[i];
        const double neck = std::hypot(along.x, along.y);
        double lo = 0, hi = 0;
        const std::size_t from = smallerFirst ? i : j_i, to = smallerFirst ? j_i : i + m;
        for (std::size_t k = from; k <= to; ++k) {
            const cv::Point2d d = q[k % m] - q[i];
            const double t = neck > 0 ? (d.x * along.x + d.y * along.y) / neck : std::hypot(d.x, d.y);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        const double bulge = hi > lo ? neck / (hi - lo) : 1.0;
        if (bestBulge < 0 || bulge < bestBulge) bestBulge = bulge;
        if (share_i <= kMaxNeckShare && bulge <= kMaxBulgeShare && (bestNeck < 0 || neck < bestNeck)) bestNeck = neck;
    }
    shape.waistShare = bestShare;
    shape.bulgeShare = bestBulge;
    shape.neckPx = bestNeck;
    return shape;
}

double brightBorderPct(const cv::Mat& mask, const std::vector<Outline>& petals) {
    if (mask.empty()) return 0;
    const int bandX = std::max(1, cvRound(kBorderBandShare * mask.cols));
    const int bandY = std::max(1, cvRound(kBorderBandShare * mask.rows));
    const int innerW = mask.cols - 2 * bandX, innerH = mask.rows - 2 * bandY;
    // Counted on the four strips of the band only: a scan-sized band image costs as much as the cut.
    std::vector<cv::Rect> strips;
    if (innerW <= 0 || innerH <= 0)
        strips = {cv::Rect(0, 0, mask.cols, mask.rows)};
    else
        strips = {cv::Rect(0, 0, mask.cols, bandY), cv::Rect(0, mask.rows - bandY, mask.cols, bandY),
                  cv::Rect(0, bandY, bandX, innerH), cv::Rect(mask.cols - bandX, bandY, bandX, innerH)};
    std::vector<cv::Rect> boxes;
    for (const Outline& p : petals) boxes.push_back(cv::boundingRect(p));
    long long bright = 0, bandPixels = 0;
    for (const cv::Rect& strip : strips) {
        bandPixels += strip.area();
        cv::Mat lit = mask(strip).clone();
        for (std::size_t k = 0; k < petals.size(); ++k)
            if ((boxes[k] & strip).area() > 0)
                cv::drawContours(lit, petals, int(k), cv::Scalar(0), cv::FILLED, cv::LINE_8, cv::noArray(), 0,
                                 -strip.tl());
        bright += cv::countNonZero(lit);
    }
    return 100.0 * double(bright) / double(bandPixels);
}

bool touchesScanEdge(const Outline& outline, const cv::Size& scan) {
    return std::any_of(outline.begin(), outline.end(), [&](const cv::Point& p) {
        return p.x <= 0 || p.y <= 0 || p.x >= scan.width - 1 || p.y >= scan.height - 1;
    });
}

std::vector<std::string> scanWarnings(const cv::Mat& mask, const PetalPlan& plan,
                                      const std::vector<std::string>& cropNames) {
    const std::size_t crops = std::min(plan.rects.size(), plan.outlines.size());
    std::vector<OutlineShape> shapes;
    for (std::size_t n = 0; n < crops; ++n) shapes.push_back(outlineShape(plan.outlines[n]));
    // The petals, whose pixels are not background and whose sizes are compared: what is neither a strip nor
    // a region holding most of the scan, a pale background.
    const double scanArea = double(mask.cols) * mask.rows;
    std::vector<bool> petal(crops);
    std::vector<Outline> petalOutlines;
    std::vector<double> rectAreas, areas;
    for (std::size_t n = 0; n < crops; ++n) {
        petal[n] = !shapes[n].isStrip() && shapes[n].longSidePx * shapes[n].shortSidePx < 0.5 * scanArea;
        if (!petal[n]) continue;
        petalOutlines.push_back(plan.outlines[n]);
        rectAreas.push_back(double(plan.rects[n].size.width) * plan.rects[n].size.height);
        areas.push_back(shapes[n].areaPx);
    }

    std::vector<std::string> warnings;
    const double borderPct = brightBorderPct(mask, petalOutlines);
    if (borderPct > kMaxBrightBorderPct)
        warnings.push_back(std::string(kWarningPrefix) + "le fond n'est pas assez sombre : " + frenchNumber(borderPct) +
                           " % du bord du scan est plus clair que le seuil de 50 ; des bandes claires ou des "
                           "pétales joints au fond peuvent être pris pour des pétales");
    if (plan.rects.empty()) warnings.push_back(std::string(kWarningPrefix) + kNoPetalWarning);

    const bool compared = rectAreas.size() >= kMinPetalsToCompare;
    const double medianRectArea = compared ? median(rectAreas) : 0;
    const double medianArea = compared ? median(areas) : 0;
    for (std::size_t n = 0; n < crops; ++n) {
        const std::string name = n < cropNames.size() ? cropNames[n] : std::to_string(n);
        const OutlineShape& s = shapes[n];
        if (s.isStrip()) {
            warnings.push_back(cropWarning(
                name, "est une bande longue et étroite (" + frenchNumber(s.elongation()) +
                          " fois plus longue que large) ; c'est sans doute une bande claire du scan (bord, reflet, étiquette) et non un pétale"));
            continue;
        }
        if (touchesScanEdge(plan.outlines[n], mask.size()))
            warnings.push_back(cropWarning(name, "touche le bord du scan ; il est peut-être coupé"));
        // Two lobes alone may be one lobed petal; with an area well above the others' they are two petals.
        // Without others to compare with, the shape has to say it alone.
        const double areaRatio = compared && medianArea > 0 ? s.areaPx / medianArea : 0;
        if (s.hasTwoLobes() && (!compared || areaRatio >= kMergedAreaFactor)) {
            warnings.push_back(cropWarning(
                name, "a deux lobes joints par un col de " + std::to_string(cvRound(s.neckPx)) + " pixels" +
                          (compared ? " et " + frenchNumber(areaRatio) + " fois l'aire médiane des pétales" : "") +
                          " ; deux pétales se touchent sans doute : écartez-les sur le scan"));
        } else if (compared && medianRectArea > 0) {
            const double rectArea = double(plan.rects[n].size.width) * plan.rects[n].size.height;
            if (rectArea > kLargeCropFactor * medianRectArea)
                warnings.push_back(cropWarning(name, "est bien plus grand que les autres (" +
                                                         frenchNumber(rectArea / medianRectArea) +
                                                         " fois la taille médiane) ; deux pétales se touchent peut-être"));
        }
    }
    return warnings;
}

}  // namespace sectorin
