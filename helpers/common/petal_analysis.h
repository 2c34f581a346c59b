#pragma once
// Classical analysis of one petal crop shared by the default claw segmenter and keypoint
// detector: the petal mask from the dark background, the petal's axis, which end carries the
// claw, where the claw meets the blade, and the apex.

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace helpers {

constexpr int kDarkGrey = 50;  // grey values up to this are background, as in the measurement tool

// The analysis's pixel sizes were set on crops at 1200 dpi. At another resolution each length is scaled by
// dpi / 1200 and each area by its square, so they keep their size in millimetres; at 1200 dpi every size is
// its own value, bit for bit.
struct PixelScale {
    double factor = 1.0;
    double length(double px1200) const { return px1200 * factor; }
    double area(double px1200) const { return px1200 * factor * factor; }
    // A whole number of pixels (a count of rows, a kernel's radius): rounded, at least 1.
    int whole(int px1200) const {
        return factor == 1.0 ? px1200 : std::max(1, int(std::lround(px1200 * factor)));
    }
};

// The scale of an image file from the resolution its header gives; 1200 dpi when it gives none, or one
// no scan is made at.
PixelScale pixelScaleOfFile(const std::string& path);

struct PetalAnalysis {
    cv::Mat petalMask;      // 255 on the petal: largest bright region, holes filled
    cv::Point2d base;       // free end of the claw, on the petal's outline
    cv::Point2d apex;       // distal tip, or the bottom of the cleft of a notched apex
    cv::Point2d axis;       // unit vector from the base toward the apex
    double junctionPx = 0;  // distance along the axis from the base to the claw's junction with the blade
    double clawWidthPx = 0;
    double clawTopWidthPx = 0;  // widest, for a straight-sided claw; 0 for a petiole
    bool notched = false;
};

struct AnalysisResult {
    std::optional<PetalAnalysis> petal;
    std::string error;  // why there is no result
};

// Grey level above which a pixel of `grey` is petal: halfway between the dark surround and the
// petal, never below kDarkGrey.
int petalThreshold(const cv::Mat& grey);

// Petal mask of a colour crop: the largest region brighter than petalThreshold, holes
// filled; empty when there is no region of at least `minArea` pixels.
constexpr int kMinPetalArea = 2000;
cv::Mat petalMaskOf(const cv::Mat& bgr, int minArea = kMinPetalArea);
// The same with the smallest area at the scale's resolution.
cv::Mat petalMaskOf(const cv::Mat& bgr, const PixelScale& scale);

// Full analysis. `clawHint`, when given, is a point on the claw (for example the centre of a
// claw mask made by another program): the end of the petal nearest to it is taken as the base,
// even when that end shows no stalk of its own (the junction is then unknown and left at 0).
AnalysisResult analysePetal(const cv::Mat& bgr, std::optional<cv::Point2d> clawHint = std::nullopt,
                            const PixelScale& scale = {});

// For a petal without a claw: a point at its base, decided from the outline alone. The axis is
// the petal's line of symmetry, along or across its length; of its two ends the notched one is
// the apex. Nothing, and the reason in `why`, when the outline does not decide.
std::optional<cv::Point2d> baseFromOutline(const cv::Mat& bgr, std::string& why, const PixelScale& scale = {});

// The claw: petal pixels between the base and the junction, connected to the base.
cv::Mat clawMaskOf(const PetalAnalysis& petal);

}  // namespace helpers
