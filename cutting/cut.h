#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "scan_dpi.h"

// The cut of one scan into upright petal crops, as functions on values. No file access here.

namespace sectorin {

using Outline = std::vector<cv::Point>;

/// 255 where the grey value is above 50, 0 elsewhere.
cv::Mat petalMask(const cv::Mat& grey);

/// Outer outlines of the mask in the contour finder's order (never sorted), with its hierarchy.
void findOutlines(const cv::Mat& mask, std::vector<Outline>& outlines, std::vector<cv::Vec4i>& hierarchy);

/// Next outline colour from the generator: three draws d1, d2, d3 in 0..254, giving (blue, green, red) =
/// (d3, d2, d1). Called once per outline, kept or not.
cv::Scalar nextOutlineColour(cv::RNG& rng);

/// What the outline stage yields: the canvas with the kept outlines and their rectangles drawn, and the
/// widened rectangles in outline order.
struct PetalPlan {
    cv::Mat canvas;
    std::vector<cv::RotatedRect> rects;
    std::vector<Outline> outlines;  // the kept outlines, one per rectangle
};

/// Keeps the outlines longer than 450 pixels, draws them and their rectangles (widened by 30 pixels) on a
/// 3-channel copy of the mask. Both lengths are those of a 1200-dpi scan, scaled to the scan's `dpi`; the
/// margin is never less than its 30 pixels.
PetalPlan planPetals(const cv::Mat& mask, int dpi = corolane::kReferenceDpi);

/// Crop size (sides rounded half to even) and turn angle in degrees of one widened rectangle. An angle below
/// -45 degrees is brought up by 90 and the sides swap.
struct CropTurn {
    cv::Size size;
    double angleDeg = 0.0;
};
CropTurn cropTurn(const cv::RotatedRect& rect);

/// The turned frame a crop is cut from: its size, and where the scan-sized frame's origin lies in it. A
/// rectangle whose cut reads only pixels of the scan-sized frame gets that frame (offset 0), so its crop is
/// the plain whole-scan turn. A rectangle reaching beyond it gets a frame grown to hold the whole cut, so
/// the cut never repeats the frame's edge pixels: what lies outside the scan is the turn's black fill.
struct CropFrame {
    cv::Size size;
    cv::Point offset;
};
CropFrame cropFrame(const cv::Size& scanSize, const cv::RotatedRect& rect);

/// True when the cut of `rect` from the scan-sized turned frame reads only pixels of that frame.
bool cutStaysInFrame(const cv::Size& scanSize, const cv::RotatedRect& rect);

/// The upright crop of `rect`: the colour scan turned about the rectangle's centre (cubic, black outside the
/// scan) into its crop frame and cut to the crop size. Only the pixels of the turned frame that the cut reads
/// are computed, band by band; the pixels are the same as those of cutCropByWholeTurn.
cv::Mat cutCrop(const cv::Mat& scan, const cv::RotatedRect& rect);

/// The crops of all rectangles, in their order. The rows of all crops are shared out over the threads
/// together; each crop holds the bytes of cutCropByWholeTurn.
std::vector<cv::Mat> cutCrops(const cv::Mat& scan, const std::vector<cv::RotatedRect>& rects);

/// The same crop by turning the whole scan into the crop frame first. Slow on big scans; kept as the reference.
cv::Mat cutCropByWholeTurn(const cv::Mat& scan, const cv::RotatedRect& rect);

/// The crop folder + "/" + file-name part of the scan argument + "_" + n + ".jpg". A directory part of the argument
/// never decides where the crop lands.
std::string cropName(const std::string& scanArg, std::size_t n);

}  // namespace sectorin
