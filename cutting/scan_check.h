#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "cut.h"

// Checks of a cut scan that warn before wrong numbers are written: a background too bright, a petal that
// touches the scan's edge, a crop much larger than the others, no petal at all.

namespace sectorin {

/// Share of the scan's outer band (1 % of its width on the left and right, 1 % of its height at the top
/// and bottom, at least one pixel) that the mask counts as petal, in percent.
double brightBorderPct(const cv::Mat& mask);

/// True when a point of the outline lies on the scan's outermost rows or columns.
bool touchesScanEdge(const Outline& outline, const cv::Size& scan);

/// The warnings, each one line of French starting with the warning prefix, in this order: the background,
/// no petal, then per crop in crop order a petal on the scan's edge and a crop much larger than the others.
/// `cropNames` names the crops in the order of the plan's rectangles.
std::vector<std::string> scanWarnings(const cv::Mat& mask, const PetalPlan& plan,
                                      const std::vector<std::string>& cropNames);

}  // namespace sectorin
