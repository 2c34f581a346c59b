#include "cut.h"

#include <algorithm>
#include <filesystem>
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

PetalPlan planPetals(const cv::Mat& mask) {
    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    PetalPlan plan;
    // The contour finder works on one thread; the canvas is made meanwhile. Neither changes the mask.
    cv::parallel_for_(cv::Range(0, 2), [&](const cv::Range& range) {
        for (int task = range.start; task < range.end; ++task) {
            if (task == 0)
                findOutlines(mask, outlines, hierarchy);
            else
                cv::cvtColor(mask, plan.canvas, cv::COLOR_GRAY2BGR);
        }
    });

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

// The pixels of the turned frame that cv::getRectSubPix reads for this crop: the window from the floor of
// its top-left corner, one more column and row for the interpolation, clipped to the frame (it repeats the
// frame's edge beyond). Two pixels of slack on each side cost nothing and covers any doubt about the floor.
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
    // petal's rectangle lies on the scan, so this does not happen on real input. The region turn knows
    // 8-bit colour only, which is what the scan is read as.
    if (region.width < 2 || region.height < 2 || scan.type() != CV_8UC3) return cutCropByWholeTurn(scan, rect);

    // A frame of the scan's size, so that the cut sees the same borders; only the region is ever filled or
    // read, and the untouched rest of a large allocation costs no memory.
    cv::Mat frame(scan.size(), scan.type());
    turnRegionCubic(scan, warpInverse(turnMatrix(rect, turn)), frame, region);
    cv::Mat crop;
    cv::getRectSubPix(frame, turn.size, rect.center, crop, frame.type());
    return crop;
}

std::vector<cv::Mat> cutCrops(const cv::Mat& scan, const std::vector<cv::RotatedRect>& rects) {
    // cv::getRectSubPix works on one thread, so a second crop keeps the other processor busy meanwhile.
    std::vector<cv::Mat> crops(rects.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(rects.size())), [&](const cv::Range& range) {
        for (int n = range.start; n < range.end; ++n) crops[n] = cutCrop(scan, rects[n]);
    });
    return crops;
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
