#include "cut.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "cubic_turn.h"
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

PetalPlan planPetals(const cv::Mat& mask, int dpi) {
    const double minPerimeter = corolane::lengthAtDpi(kMinPerimeterPx, dpi);
    // The margin keeps its millimetres on finer scans but never shrinks below its pixels: the default claw
    // finder and keypoint detector judge a stalk by how near it lies to the crop's border, in pixels of a
    // 1200-dpi crop (a 600-dpi crop 7,5 pixels round made every claw tip come short by 0,2 mm).
    const float margin = static_cast<float>(std::max<double>(kMarginPx, corolane::lengthAtDpi(kMarginPx, dpi)));
    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    PetalPlan plan;
    // The contour finder works on one thread of its own; the canvas is made meanwhile on all the others.
    // Neither changes the mask. (Inside a parallel loop the conversion would run on a single thread.)
    auto finding = std::async(std::launch::async, [&] { findOutlines(mask, outlines, hierarchy); });
    cv::cvtColor(mask, plan.canvas, cv::COLOR_GRAY2BGR);
    finding.get();

    cv::RNG rng(kColourSeed);
    const cv::Scalar red(0, 0, 255);
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        // Drawn for every outline, so a speck shifts the colours of the outlines after it.
        const cv::Scalar colour = nextOutlineColour(rng);
        if (cv::arcLength(outlines[i], true) <= minPerimeter) continue;
        cv::drawContours(plan.canvas, outlines, static_cast<int>(i), colour, 2, cv::LINE_8, hierarchy, 0,
                         cv::Point(0, 0));

        cv::RotatedRect rect = cv::minAreaRect(outlines[i]);
        rect.size.width += margin;
        rect.size.height += margin;

        cv::Point2f corners[4];
        rect.points(corners);
        for (int k = 0; k < 4; ++k) {
            const cv::Point2f& a = corners[k];
            const cv::Point2f& b = corners[(k + 1) % 4];
            cv::line(plan.canvas, cv::Point(cvRound(a.x), cvRound(a.y)), cv::Point(cvRound(b.x), cvRound(b.y)), red, 3,
                     cv::LINE_8, 0);
        }
        plan.rects.push_back(rect);
        plan.outlines.push_back(outlines[i]);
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

// The top-left pixel that cv::getRectSubPix reads for a crop of `crop` pixels centred on `centre`, worked out
// in single precision as it does; it reads from there the crop's size and one more column and row.
cv::Point cutOrigin(const cv::Size& crop, const cv::Point2f& centre) {
    const float left = centre.x - (crop.width - 1) * 0.5f;
    const float top = centre.y - (crop.height - 1) * 0.5f;
    return {cvFloor(left), cvFloor(top)};
}

// The turn about the rectangle's centre, moved by the frame's offset.
cv::Mat turnMatrix(const cv::RotatedRect& rect, const CropTurn& turn, const CropFrame& frame) {
    cv::Mat m = cv::getRotationMatrix2D(rect.center, static_cast<double>(turn.angleDeg), 1.0);
    m.at<double>(0, 2) += frame.offset.x;
    m.at<double>(1, 2) += frame.offset.y;
    return m;
}

cv::Point2f centreIn(const CropFrame& frame, const cv::RotatedRect& rect) {
    if (frame.offset == cv::Point(0, 0)) return rect.center;
    return rect.center + cv::Point2f(static_cast<float>(frame.offset.x), static_cast<float>(frame.offset.y));
}

// The pixels of the turned frame that cv::getRectSubPix reads for this crop, clipped to the frame. Two
// pixels of slack on each side cost nothing and cover any doubt about the floor.
cv::Rect cutWindow(const cv::Size& frame, const cv::Size& crop, const cv::Point2f& centre) {
    const cv::Point origin = cutOrigin(crop, centre);
    const cv::Rect window(origin.x - 2, origin.y - 2, crop.width + 5, crop.height + 5);
    return window & cv::Rect(cv::Point(0, 0), frame);
}

}  // namespace

bool cutStaysInFrame(const cv::Size& scanSize, const cv::RotatedRect& rect) {
    const CropTurn turn = cropTurn(rect);
    const cv::Point o = cutOrigin(turn.size, rect.center);
    return o.x >= 0 && o.y >= 0 && o.x + turn.size.width < scanSize.width && o.y + turn.size.height < scanSize.height;
}

CropFrame cropFrame(const cv::Size& scanSize, const cv::RotatedRect& rect) {
    if (cutStaysInFrame(scanSize, rect)) return {scanSize, {0, 0}};
    // Beyond the scan-sized frame the cut would repeat the frame's edge pixels, a band that is no part of
    // the petal. The frame grows instead, keeping the scan-sized one inside it. Slack of two pixels: the
    // centre moved in single precision may shift the floor by one.
    constexpr int kSlack = 2;
    const CropTurn turn = cropTurn(rect);
    const cv::Point o = cutOrigin(turn.size, rect.center);
    const cv::Point offset(std::max(0, kSlack - o.x), std::max(0, kSlack - o.y));
    const cv::Size size(std::max(scanSize.width + offset.x, o.x + offset.x + turn.size.width + 1 + kSlack),
                        std::max(scanSize.height + offset.y, o.y + offset.y + turn.size.height + 1 + kSlack));
    return {size, offset};
}

namespace {

// Where cv::getRectSubPix reads an 8-bit patch and with which fixed-point bilinear weights, worked out in
// single precision as it does. `inside` tells whether the patch and its extra column and row lie in the
// source, the case the library samples without a border.
struct SubPixelCut {
    cv::Point origin;
    int w11 = 0, w12 = 0, w21 = 0, w22 = 0;
    bool inside = false;
};

SubPixelCut subPixelCut(const cv::Size& source, const cv::Size& patch, cv::Point2f centre) {
    centre.x -= (patch.width - 1) * 0.5f;
    centre.y -= (patch.height - 1) * 0.5f;
    SubPixelCut cut;
    cut.origin = {cvFloor(centre.x), cvFloor(centre.y)};
    const float a = centre.x - cut.origin.x;
    const float b = centre.y - cut.origin.y;
    constexpr int kOne = 1 << 16;
    cut.w11 = cvRound((1.f - a) * (1.f - b) * kOne);
    cut.w12 = cvRound(a * (1.f - b) * kOne);
    cut.w21 = cvRound((1.f - a) * b * kOne);
    cut.w22 = cvRound(a * b * kOne);
    cut.inside = 0 <= cut.origin.x && cut.origin.x < source.width - patch.width && 0 <= cut.origin.y &&
                 cut.origin.y < source.height - patch.height;
    return cut;
}

// Rows of the patch from the turned pixels `turned`, which start at the patch's first source pixel and hold
// one more column and row than `rows`.
void sampleRows(const cv::Mat& turned, const SubPixelCut& cut, cv::Mat& rows) {
    const int values = rows.cols * 3;
    for (int y = 0; y < rows.rows; ++y) {
        const uchar* s = turned.ptr<uchar>(y);
        const uchar* t = turned.ptr<uchar>(y + 1);
        uchar* d = rows.ptr<uchar>(y);
        for (int j = 0; j < values; ++j) {
            const int sum = s[j] * cut.w11 + s[j + 3] * cut.w12 + t[j] * cut.w21 + t[j + 3] * cut.w22;
            d[j] = static_cast<uchar>((sum + (1 << 15)) >> 16);
        }
    }
}

// The crop by a region turn into its whole crop frame and the library's cut; for a cut that would
// need the library's border, which the frames of cropFrame never do.
cv::Mat cutCropByFrame(const cv::Mat& scan, const cv::RotatedRect& rect) {
    const CropTurn turn = cropTurn(rect);
    const CropFrame frameShape = cropFrame(scan.size(), rect);
    const cv::Point2f centre = centreIn(frameShape, rect);
    const cv::Rect region = cutWindow(frameShape.size, turn.size, centre);
    // Only the region is ever filled or read; the untouched rest of a large allocation costs no memory.
    cv::Mat frame(frameShape.size, scan.type());
    turnRegionCubic(scan, warpInverse(turnMatrix(rect, turn, frameShape)), frame, region);
    cv::Mat crop;
    cv::getRectSubPix(frame, turn.size, centre, crop, frame.type());
    return crop;
}

// Crop rows done by one task: the turn of a band of rows and its bilinear cut, kept in the cache together.
constexpr int kBandRows = 32;
constexpr int kTileColumns = 256;

}  // namespace

cv::Mat cutCrop(const cv::Mat& scan, const cv::RotatedRect& rect) { return cutCrops(scan, {rect}).front(); }

std::vector<cv::Mat> cutCrops(const cv::Mat& scan, const std::vector<cv::RotatedRect>& rects) {
    std::vector<cv::Mat> crops(rects.size());
    // The region turn knows 8-bit colour only, which is what the scan is read as.
    if (scan.type() != CV_8UC3) {
        for (std::size_t n = 0; n < rects.size(); ++n) crops[n] = cutCropByWholeTurn(scan, rects[n]);
        return crops;
    }
    // Every band of every crop is one task of a single parallel loop: one big crop keeps all processors as
    // busy as many small ones. Each pixel is integer arithmetic on the scan alone, so the bands may be done
    // in any order and give the library's very bytes.
    struct Job {
        std::array<double, 6> inverse;
        SubPixelCut cut;
    };
    std::vector<Job> jobs(rects.size());
    std::vector<std::pair<std::size_t, int>> bands;  // crop, first row
    for (std::size_t n = 0; n < rects.size(); ++n) {
        const CropTurn turn = cropTurn(rects[n]);
        const CropFrame frameShape = cropFrame(scan.size(), rects[n]);
        jobs[n] = {warpInverse(turnMatrix(rects[n], turn, frameShape)),
                   subPixelCut(frameShape.size, turn.size, centreIn(frameShape, rects[n]))};
        if (!jobs[n].cut.inside) {
            crops[n] = cutCropByFrame(scan, rects[n]);
            continue;
        }
        crops[n].create(turn.size, CV_8UC3);
        for (int row = 0; row < turn.size.height; row += kBandRows) bands.emplace_back(n, row);
    }
    cv::parallel_for_(cv::Range(0, static_cast<int>(bands.size())), [&](const cv::Range& range) {
        std::vector<uchar> buffer;
        for (int k = range.start; k < range.end; ++k) {
            const auto [n, row] = bands[k];
            cv::Mat& crop = crops[n];
            const Job& job = jobs[n];
            const int rows = std::min(kBandRows, crop.rows - row);
            // Tile by tile along the band: the scan pixels a tile reads stay in the cache, where a whole
            // turned row's would not.
            for (int col = 0; col < crop.cols; col += kTileColumns) {
                const int cols = std::min(kTileColumns, crop.cols - col);
                const cv::Rect region(job.cut.origin.x + col, job.cut.origin.y + row, cols + 1, rows + 1);
                buffer.resize(region.area() * std::size_t{3});
                cv::Mat turned(region.size(), CV_8UC3, buffer.data());
                turnRegionCubicInto(scan, job.inverse, region, turned);
                cv::Mat out = crop(cv::Rect(col, row, cols, rows));
                sampleRows(turned, job.cut, out);
            }
        }
    });
    return crops;
}

cv::Mat cutCropByWholeTurn(const cv::Mat& scan, const cv::RotatedRect& rect) {
    const CropTurn turn = cropTurn(rect);
    const CropFrame frameShape = cropFrame(scan.size(), rect);
    cv::Mat turned;
    cv::warpAffine(scan, turned, turnMatrix(rect, turn, frameShape), frameShape.size, cv::INTER_CUBIC,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat crop;
    cv::getRectSubPix(turned, turn.size, centreIn(frameShape, rect), crop, turned.type());
    return crop;
}

std::string cropName(const std::string& scanArg, std::size_t n) {
    const std::string base = std::filesystem::path(scanArg).filename().string();
    return std::string(kCropFolder) + "/" + base + "_" + std::to_string(n) + ".jpg";
}

}  // namespace sectorin
