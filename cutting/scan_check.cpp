#include "scan_check.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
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

}  // namespace

double brightBorderPct(const cv::Mat& mask) {
    if (mask.empty()) return 0;
    const int bandX = std::max(1, cvRound(kBorderBandShare * mask.cols));
    const int bandY = std::max(1, cvRound(kBorderBandShare * mask.rows));
    // Counted on the four strips of the band only: a scan-sized band image costs as much as the cut.
    const int innerW = mask.cols - 2 * bandX, innerH = mask.rows - 2 * bandY;
    if (innerW <= 0 || innerH <= 0) return 100.0 * cv::countNonZero(mask) / static_cast<int>(mask.total());
    const int bright = cv::countNonZero(mask.rowRange(0, bandY)) +
                       cv::countNonZero(mask.rowRange(mask.rows - bandY, mask.rows)) +
                       cv::countNonZero(mask(cv::Rect(0, bandY, bandX, innerH))) +
                       cv::countNonZero(mask(cv::Rect(mask.cols - bandX, bandY, bandX, innerH)));
    const int bandPixels = static_cast<int>(mask.total()) - innerW * innerH;
    return 100.0 * bright / bandPixels;
}

bool touchesScanEdge(const Outline& outline, const cv::Size& scan) {
    return std::any_of(outline.begin(), outline.end(), [&](const cv::Point& p) {
        return p.x <= 0 || p.y <= 0 || p.x >= scan.width - 1 || p.y >= scan.height - 1;
    });
}

std::vector<std::string> scanWarnings(const cv::Mat& mask, const PetalPlan& plan,
                                      const std::vector<std::string>& cropNames) {
    std::vector<std::string> warnings;
    const double borderPct = brightBorderPct(mask);
    if (borderPct > kMaxBrightBorderPct)
        warnings.push_back(std::string(kWarningPrefix) + "le fond n'est pas assez sombre : " + frenchNumber(borderPct) +
                           " % du bord du scan est plus clair que le seuil de 50 ; des bandes claires ou des "
                           "pétales joints au fond peuvent être pris pour des pétales");
    if (plan.rects.empty())
        warnings.push_back(std::string(kWarningPrefix) + "aucun pétale n'a été trouvé dans le scan");

    std::vector<double> areas;
    for (const cv::RotatedRect& r : plan.rects) areas.push_back(double(r.size.width) * r.size.height);
    const double medianArea = areas.size() >= kMinPetalsToCompare ? median(areas) : 0;
    for (std::size_t n = 0; n < plan.rects.size(); ++n) {
        const std::string name = n < cropNames.size() ? cropNames[n] : std::to_string(n);
        if (n < plan.outlines.size() && touchesScanEdge(plan.outlines[n], mask.size()))
            warnings.push_back(std::string(kWarningPrefix) + "le pétale " + name +
                               " touche le bord du scan ; il est peut-être coupé");
        if (medianArea > 0 && areas[n] > kLargeCropFactor * medianArea)
            warnings.push_back(std::string(kWarningPrefix) + "le pétale " + name +
                               " est bien plus grand que les autres (" + frenchNumber(areas[n] / medianArea) +
                               " fois la taille médiane) ; deux pétales se touchent peut-être");
    }
    return warnings;
}

}  // namespace sectorin
