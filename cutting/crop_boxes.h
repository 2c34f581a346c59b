#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// Where each crop lies on the scan, recorded beside the crops so that a petal's number can be
// shown on the scan. Not an image: the batch, which measures every JPEG file of PETALES, never
// takes it for a crop.

namespace sectorin {

/// One crop's box on the scan: the crop's file name and the scan pixels of the crop's top-left,
/// top-right, bottom-right and bottom-left corners (the crop turned back onto the scan).
struct CropBox {
    std::string file;
    cv::Point2d corners[4];
};

/// The boxes of `rects`, the crop named files[n] for rects[n].
std::vector<CropBox> cropBoxes(const std::vector<cv::RotatedRect>& rects, const std::vector<std::string>& files);

/// The record: a header line "fichier;x0;y0;x1;y1;x2;y2;x3;y3", then one line per crop, "."
/// decimals with two digits, LF line ends.
std::string cropBoxesText(const std::vector<CropBox>& boxes);

/// "PETALES/" + file-name part of the scan argument + "_boites.csv".
std::string cropBoxesName(const std::string& scanArg);

}  // namespace sectorin
