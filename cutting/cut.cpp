#include "cut.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "cut_constants.h"

namespace sectorin {

cv::Mat petalMask(const cv::Mat& grey) {
    cv::Mat mask;
    cv::threshold(grey, mask, kBackgroundGrey, 255.0, cv::THRESH_BINARY);
    return mask;
}

void findOutlines(const cv::Mat& mask, std::vector<Outline>& outlines, std::vector<cv::Vec4i>& hierarchy) {
    cv::findContours(mask, outlines, hierarchy, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
}

cv::Scalar nextOutlineColour(cv::RNG& rng) {
    // Three separate statements: the order of the draws is part of the drawing's look.
    const int d1 = rng.uniform(0, 255);
    const int d2 = rng.uniform(0, 255);
    const int d3 = rng.uniform(0, 255);
    return cv::Scalar(d3, d2, d1);
}

PetalPlan planPetals(const cv::Mat& mask) {
    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    findOutlines(mask, outlines, hierarchy);

    PetalPlan plan;
    plan.canvas = mask.clone();
    cv::cvtColor(plan.canvas, plan.canvas, cv::COLOR_GRAY2BGR);

    cv::RNG rng(kColourSeed);
    const cv::Scalar red(0, 0, 255);
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        // Drawn for every outline, so a speck shifts the colours of the outlines after it.
        const cv::Scalar colour = nextOutlineColour(rng);
        if (cv::arcLength(outlines[i], true) <= kMinPerimeterPx) continue;
        cv::drawContours(plan.canvas, outlines, static_cast<int>(i), colour, 2, cv::LINE_8, hierarchy, 0,
                         cv::Point(0, 0));

        cv::RotatedRect rect = cv::minAreaRect(outlines[i]);
        rect.size.width += kMarginPx;
        rect.size.height += kMarginPx;

        cv::Point2f corners[4];
        rect.points(corners);
        for (int k = 0; k < 4; ++k) {
            const cv::Point2f& a = corners[k];
            const cv::Point2f& b = corners[(k + 1) % 4];
            cv::line(plan.canvas, cv::Point(cvRound(a.x), cvRound(a.y)), cv::Point(cvRound(b.x), cvRound(b.y)), red, 3,
                     cv::LINE_8, 0);
        }
        plan.rects.push_back(rect);
    }
    return plan;
}

CropTurn cropTurn(const cv::RotatedRect& rect) {
    CropTurn turn;
    turn.size = cv::Size(cvRound(rect.size.width), cvRound(rect.size.height));
    float angle = rect.angle;
    if (angle < -45.0f) {
        angle += 90.0f;
        std::swap(turn.size.width, turn.size.height);
    }
    turn.angleDeg = angle;
    return turn;
}

namespace {

cv::Mat turnMatrix(const cv::RotatedRect& rect, const CropTurn& turn) {
    return cv::getRotationMatrix2D(rect.center, static_cast<double>(turn.angleDeg), 1.0);
}

// How cv::warpAffine maps a destination pixel to the source: the forward matrix is inverted in doubles, and
// each destination pixel gets a fixed-point source position (1/32 pixel) summed from a column term and a row
// term, each rounded on its own to 1/1024. Feeding the same integers to cv::remap gives the same pixels for
// any part of the destination, which a translated matrix would not (its terms round differently).
constexpr int kAbBits = 10;
constexpr int kAbScale = 1 << kAbBits;
constexpr int kRoundDelta = kAbScale / cv::INTER_TAB_SIZE / 2;
constexpr int kStripRows = 32;

std::array<double, 6> inverseOf(const cv::Mat& forward) {
    std::array<double, 6> m{};
    for (int k = 0; k < 6; ++k) m[k] = forward.at<double>(k / 3, k % 3);
    double d = m[0] * m[4] - m[1] * m[3];
    d = d != 0 ? 1. / d : 0;
    const double a11 = m[4] * d, a22 = m[0] * d;
    m[0] = a11;
    m[1] *= -d;
    m[3] *= -d;
    m[4] = a22;
    const double b1 = -m[0] * m[2] - m[1] * m[5];
    const double b2 = -m[3] * m[2] - m[4] * m[5];
    m[2] = b1;
    m[5] = b2;
    return m;
}

// Fills `region` of `frame` (same size and type as `scan`) with the turned scan, exactly as a whole-frame
// cubic warp with a black border would.
void turnRegion(const cv::Mat& scan, const cv::Mat& forward, cv::Mat& frame, const cv::Rect& region) {
    const std::array<double, 6> m = inverseOf(forward);
    std::vector<int> adelta(region.width), bdelta(region.width);
    for (int i = 0; i < region.width; ++i) {
        const int x = region.x + i;
        adelta[i] = cv::saturate_cast<int>(m[0] * x * kAbScale);
        bdelta[i] = cv::saturate_cast<int>(m[3] * x * kAbScale);
    }
    const int strips = (region.height + kStripRows - 1) / kStripRows;
    cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& range) {
        cv::Mat xy, alpha;
        for (int s = range.start; s < range.end; ++s) {
            const int y0 = region.y + s * kStripRows;
            const int rows = std::min(kStripRows, region.y + region.height - y0);
            xy.create(rows, region.width, CV_16SC2);
            alpha.create(rows, region.width, CV_16UC1);
            for (int r = 0; r < rows; ++r) {
                const int y = y0 + r;
                const int x0 = cv::saturate_cast<int>((m[1] * y + m[2]) * kAbScale) + kRoundDelta;
                const int yy0 = cv::saturate_cast<int>((m[4] * y + m[5]) * kAbScale) + kRoundDelta;
                short* xyRow = xy.ptr<short>(r);
                ushort* aRow = alpha.ptr<ushort>(r);
                for (int i = 0; i < region.width; ++i) {
                    const int sx = (x0 + adelta[i]) >> (kAbBits - cv::INTER_BITS);
                    const int sy = (yy0 + bdelta[i]) >> (kAbBits - cv::INTER_BITS);
                    xyRow[2 * i] = cv::saturate_cast<short>(sx >> cv::INTER_BITS);
                    xyRow[2 * i + 1] = cv::saturate_cast<short>(sy >> cv::INTER_BITS);
                    aRow[i] = static_cast<ushort>((sy & (cv::INTER_TAB_SIZE - 1)) * cv::INTER_TAB_SIZE +
                                                  (sx & (cv::INTER_TAB_SIZE - 1)));
                }
            }
            cv::Mat part = frame(cv::Rect(region.x, y0, region.width, rows));
            cv::remap(scan, part, xy, alpha, cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0));
        }
    });
}

// The pixels of the turned frame that cv::getRectSubPix reads for this crop: the window from the floor of
// its top-left corner, one more column and row for the interpolation, clipped to the frame (it repeats the
// frame's edge beyond). A pixel of slack on each side costs nothing and covers any doubt about the floor.
cv::Rect cutWindow(const cv::Size& frame, const cv::Size& crop, const cv::Point2f& centre) {
    const float left = centre.x - (crop.width - 1) * 0.5f;
    const float top = centre.y - (crop.height - 1) * 0.5f;
    const cv::Rect window(cvFloor(left) - 2, cvFloor(top) - 2, crop.width + 5, crop.height + 5);
    return window & cv::Rect(cv::Point(0, 0), frame);
}

}  // namespace

cv::Mat cutCrop(const cv::Mat& scan, const cv::RotatedRect& rect) {
    const CropTurn turn = cropTurn(rect);
    const cv::Rect region = cutWindow(scan.size(), turn.size, rect.center);
    // A window wholly outside the frame reads edge pixels in ways not worth mirroring; the centre of a
    // petal's rectangle lies on the scan, so this does not happen on real input.
    if (region.width < 2 || region.height < 2) return cutCropByWholeTurn(scan, rect);

    // A frame of the scan's size, so that the cut sees the same borders; only the region is ever filled or
    // read, and the untouched rest of a large allocation costs no memory.
    cv::Mat frame(scan.size(), scan.type());
    turnRegion(scan, turnMatrix(rect, turn), frame, region);
    cv::Mat crop;
    cv::getRectSubPix(frame, turn.size, rect.center, crop, frame.type());
    return crop;
}

cv::Mat cutCropByWholeTurn(const cv::Mat& scan, const cv::RotatedRect& rect) {
    const CropTurn turn = cropTurn(rect);
    cv::Mat turned;
    cv::warpAffine(scan, turned, turnMatrix(rect, turn), scan.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                   cv::Scalar(0));
    cv::Mat crop;
    cv::getRectSubPix(turned, turn.size, rect.center, crop, turned.type());
    return crop;
}

std::string cropName(const std::string& scanArg, std::size_t n) {
    const std::string base = std::filesystem::path(scanArg).filename().string();
    return std::string(kCropFolder) + "/" + base + "_" + std::to_string(n) + ".jpg";
}

}  // namespace sectorin
