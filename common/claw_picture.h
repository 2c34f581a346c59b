#pragma once
// The picture of a claw segmentation, drawn the same way by the default segmenter and by the
// measurement tool when the botanist draws the claw line.

#include <opencv2/core.hpp>

namespace corolane {

/// `bgr` with the claw of `clawMask` (255 on the claw) tinted red and its outline drawn in red.
cv::Mat clawOverlay(const cv::Mat& bgr, const cv::Mat& clawMask);

}  // namespace corolane
