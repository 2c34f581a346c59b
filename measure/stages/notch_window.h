#pragma once
// The apical notch, where the width crosses the length without claw, and the sliding-window
// criterion of how constant the width is.

#include <opencv2/core.hpp>
#include <vector>

#include "geometry.h"
#include "petales_constants.h"

namespace petales {

struct Notch {
    cv::Point firstLobeTip{0, 0}, secondLobeTip{0, 0};
    Segment lobeSegment, notchSegment, apexBaseSegment;
    cv::Point notchFoot = noPoint();
    bool found = false;     // a notch segment of 5 pixels or more
    Segment lengthSegment;  // apex to base without a notch, base to notch foot with one
    double notchDepth = 0;
};

/// The notch construction on `outline` (apex and base given by index). Apex and base on the
/// same point, or an empty outline, give no notch and read nothing outside the outline. A notch
/// segment shorter than `notchThreshold` pixels is no notch.
Notch findNotch(const std::vector<cv::Point>& outline, int apexIndex, int baseIndex,
                double notchThreshold = kNotchThreshold);

/// Draws the lobe line (cyan) and the notch (green) of a found notch onto `image`.
void drawNotch(const Notch& notch, cv::Mat& image);

/// Distance from `baseWithoutClaw` to where the width's line meets the length's line, in
/// percent of `lengthWithoutClaw` (not finite for a length of 0).
double intersectionPercent(const Segment& lengthWithoutClawSegment, const Segment& widthSegment,
                           cv::Point baseWithoutClaw, double lengthWithoutClaw);

/// Chord lengths of `mask` perpendicular to the length without claw, one per whole pixel from
/// `baseWithoutClaw` toward `apex`, ending early if a sample leaves the image.
std::vector<double> widthProfile(const cv::Mat& mask, cv::Point baseWithoutClaw, cv::Point apex,
                                 double lengthWithoutClaw);

struct WindowCriterion {
    double criterion = 0;  // percent
    double level = 0;      // percent of the length without claw, -1 without a window
};

/// The smallest relative spread of the widths in a window of 60 % of the length, in percent,
/// and where that window is centred (the window nearest the base wins ties).
WindowCriterion slidingWindow(const std::vector<double>& profile, double lengthWithoutClaw);

}  // namespace petales
