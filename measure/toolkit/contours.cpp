/*
 * Turns a binary mask into an outline and draws results onto images. A mask may be grown first,
 * then one contour is picked and trimmed near the borders; a point list can be expanded edge by
 * edge into raster pixels, stripped of repeats and measured by a box. The functions share no
 * state: each result is returned by value or drawn into the caller's image, and diagnostics go to
 * the stream passed in.
 */
#include "contours.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <opencv2/imgproc.hpp>
#include <sstream>

namespace {

// Formats through a private stream, so neither the locale nor the precision set on the caller's
// stream affects the text: six significant digits and a point, e.g. 1234567 gives 1.23457e+06.
std::string defaultDouble(double x) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << x;
    return os.str();
}

}  // namespace

std::vector<cv::Point> getBigContour(const cv::Mat& mask, double minArea, std::ostream& out) {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    if (!mask.empty()) cv::findContours(mask, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);

    const std::vector<cv::Point>* selection = nullptr;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i]);
        out << "contours[i].size()" << contours[i].size() << std::endl;
        out << "contourArea" << defaultDouble(area) << std::endl;
        // Holes are contours too in the tree; only an outer outline may become the petal's.
        const bool outer = hierarchy[i][3] < 0;
        // Entry 3 is the parent index, negative at top level, so an island inside a hole is passed
        // over too. A later match replaces an earlier one even if smaller. The pointer stays valid
        // because contours is not modified after this.
        if (outer && area > minArea) selection = &contours[i];
    }
    const std::size_t count = selection ? selection->size() : 0;
    out << "contour2.size()=" << count << std::endl;

    std::vector<cv::Point> result;
    if (selection) {
        const int cols = mask.cols;
        const int rows = mask.rows;
        for (std::size_t i = 1; i < selection->size(); ++i) {
            const cv::Point& q = (*selection)[i];
            // Both bounds are strict: with 100 columns, x from 11 to 89 survives. An image 21
            // pixels wide or less keeps nothing, so the result can be empty although a contour
            // qualified.
            if (q.x > kBorderMargin && q.x < cols - kBorderMargin && q.y > kBorderMargin && q.y < rows - kBorderMargin)
                result.push_back(q);
        }
    }
    out << "contour.size()=" << count << std::endl;
    return result;
}

std::optional<std::vector<cv::Point>> getAllPointsOfContour(const std::vector<cv::Point>& polygon, cv::Size size,
                                                            std::ostream& out) {
    if (polygon.empty()) {
        out << kEmptyContourMessage << std::endl;
        return std::nullopt;
    }
    std::vector<cv::Point> points;
    points.reserve(polygon.size() * 2);
    for (std::size_t i = 1; i < polygon.size(); ++i) {
        // Each edge includes both its ends, so an inner vertex appears twice: (0,0), (2,0), (2,2)
        // yields six points with (2,0) repeated. removeConsecutiveDuplicates collapses such pairs.
        // A single-point polygon has no edge and gives an empty list, not nullopt.
        const std::vector<cv::Point> edge = Segment(polygon[i - 1], polygon[i]).getAllPoints(size);
        points.insert(points.end(), edge.begin(), edge.end());
    }
    return points;
}

void exitOnEmptyContour() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::exit(kExitEmptyContour);
}

std::vector<cv::Point> removeConsecutiveDuplicates(const std::vector<cv::Point>& points) {
    std::vector<cv::Point> result;
    result.reserve(points.size());
    for (const cv::Point& q : points) {
        // Only neighbours are compared, so a, a, b, a becomes a, b, a, and a closed loop keeps its
        // repeated end point.
        if (result.empty() || q != result.back()) result.push_back(q);
    }
    return result;
}

cv::Rect getBoundingBox(const std::vector<cv::Point>& points) {
    int minX = 1000000, minY = 1000000, maxX = 0, maxY = 0;
    for (const cv::Point& q : points) {
        minX = std::min(minX, q.x);
        minY = std::min(minY, q.y);
        maxX = std::max(maxX, q.x);
        maxY = std::max(maxY, q.y);
    }
    // The + 1 makes both extremes count as covered pixels: (3,4) and (7,9) give a box at (3,4), 5
    // wide and 6 high.
    return cv::Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

cv::Mat dilateMask(const cv::Mat& mask, int radius) {
    if (mask.empty()) return cv::Mat();
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1),
                                                     cv::Point(radius, radius));
    cv::Mat dilated;
    // The default border value makes pixels beyond the image never win the maximum, so nothing
    // grows inward from the edges.
    cv::dilate(mask, dilated, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    return dilated;
}

void drawVectorPoints(cv::Mat& image, const std::vector<cv::Point>& points, const cv::Scalar& colour,
                      std::ostream& out) {
    if (points.size() < 2) {
        out << kDrawWarning << std::endl;
        return;
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        cv::line(image, points[i], points[i + 1], colour, 1, cv::LINE_8);
    cv::line(image, points.back(), points.front(), colour, 1, cv::LINE_8);
}

void drawSegment(const Segment& segment, cv::Mat& image, int thickness) {
    drawSegment(segment, image, thickness, cv::Scalar(255, 255, 255));
}

void drawSegment(const Segment& segment, cv::Mat& image, int thickness, const cv::Scalar& colour) {
    cv::line(image, segment.A, segment.B, colour, thickness, cv::LINE_8);
}

void drawCross(cv::Mat& image, cv::Point p, const cv::Scalar& colour) {
    // The arm is an offset per axis: for p = (50,50) this diagonal runs from (40,40) to (60,60).
    cv::line(image, cv::Point(p.x - kCrossArm, p.y - kCrossArm), cv::Point(p.x + kCrossArm, p.y + kCrossArm), colour,
             kCrossThickness, cv::LINE_8);
    cv::line(image, cv::Point(p.x - kCrossArm, p.y + kCrossArm), cv::Point(p.x + kCrossArm, p.y - kCrossArm), colour,
             kCrossThickness, cv::LINE_8);
}
