/*
 * Works out where each crop lies on the scan and writes that as a semicolon-separated text.
 * cropBoxes takes the turn from cropTurn, so the boxes match crops cut with that same turn;
 * cropBoxesText formats them and cropBoxesName gives the record's path.
 */
#include "crop_boxes.h"

#include <filesystem>
#include <locale>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "cut.h"
#include "tool_protocol.h"

namespace sectorin {

std::vector<CropBox> cropBoxes(const std::vector<cv::RotatedRect>& rects, const std::vector<std::string>& files) {
    std::vector<CropBox> boxes;
    // Stops at the shorter list, so a rectangle without a file name gets no box.
    for (std::size_t n = 0; n < rects.size() && n < files.size(); ++n) {
        const CropTurn turn = cropTurn(rects[n]);
        // The crop is the axis-aligned box about the centre of the turned scan: its corners go
        // back onto the scan by the inverse of that turn.
        const cv::Mat toTurned = cv::getRotationMatrix2D(rects[n].center, turn.angleDeg, 1.0);
        cv::Mat toScan;
        cv::invertAffineTransform(toTurned, toScan);
        const double cx = rects[n].center.x, cy = rects[n].center.y;
        const double hw = turn.size.width / 2.0, hh = turn.size.height / 2.0;
        // For a centre of (100, 50) and a size of 40 by 20 these are (80, 40), (120, 40), (120,
        // 60) and (80, 60).
        const cv::Point2d turned[4] = {{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh}, {cx - hw, cy + hh}};
        CropBox box;
        box.file = files[n];
        for (int k = 0; k < 4; ++k)
            box.corners[k] = {toScan.at<double>(0, 0) * turned[k].x + toScan.at<double>(0, 1) * turned[k].y +
                                  toScan.at<double>(0, 2),
                              toScan.at<double>(1, 0) * turned[k].x + toScan.at<double>(1, 1) * turned[k].y +
                                  toScan.at<double>(1, 2)};
        boxes.push_back(box);
    }
    return boxes;
}

std::string cropBoxesText(const std::vector<CropBox>& boxes) {
    std::ostringstream out;
    // The classic locale keeps the decimal point and leaves out digit grouping, whatever the
    // global locale is.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    // With fixed notation this counts the digits after the point: 12.5 is written 12.50.
    out.precision(2);
    out << "fichier;x0;y0;x1;y1;x2;y2;x3;y3\n";
    for (const CropBox& b : boxes) {
        out << b.file;
        for (const cv::Point2d& c : b.corners) out << ';' << c.x << ';' << c.y;
        out << '\n';
    }
    return out.str();
}

std::string cropBoxesName(const std::string& scanArg) {
    // "scans/a.jpg" gives "PETALES/a.jpg_boites.csv": the scan's folder is dropped and its
    // extension kept.
    return std::string(tool_protocol::kCropFolder) + "/" + std::filesystem::path(scanArg).filename().string() +
           tool_protocol::kCropBoxesSuffix;
}

}  // namespace sectorin
