#pragma once
// The claw from a line the botanist draws where the blade meets the claw, in place of the
// segmentation script's claw image.

#include <opencv2/core.hpp>

namespace petales {

/// Which side of the line through `a` and `b` the point lies on: 1 or -1, 0 on the line.
int sideOfLine(cv::Point a, cv::Point b, cv::Point p);

/// 255 on the claw: the part of `petalMask` on the side of the line through `a` and `b` where
/// `base` lies (the line's own pixels included), and of that part only the connected piece
/// holding `base`, or nearest to it, so specks elsewhere on that side stay out. All zero when
/// `base` lies on the line, `a` equals `b`, or no petal pixel is on the base's side.
cv::Mat clawFromCut(const cv::Mat& petalMask, cv::Point a, cv::Point b, cv::Point base);

}  // namespace petales
