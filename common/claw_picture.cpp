/*
 * Blends the whole image with a flat red, copies the blend back only where the mask is set, then
 * draws the mask's outer contours, without those of holes, on a copy of the input.
 */
#include "claw_picture.h"

#include <opencv2/imgproc.hpp>
#include <vector>

namespace corolane {

cv::Mat clawOverlay(const cv::Mat& bgr, const cv::Mat& clawMask) {
    cv::Mat out = bgr.clone();
    const cv::Mat tint(bgr.size(), bgr.type(), cv::Scalar(40, 40, 255));
    cv::Mat blended;
    cv::addWeighted(bgr, 0.45, tint, 0.55, 0, blended);
    blended.copyTo(out, clawMask);
    std::vector<std::vector<cv::Point>> outline;
    cv::findContours(clawMask.clone(), outline, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::drawContours(out, outline, -1, cv::Scalar(0, 0, 255), 1, cv::LINE_8);
    return out;
}

}  // namespace corolane
