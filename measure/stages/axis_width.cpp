/*
 * Takes the petal's measures in pixels from its masks and outlines. measureAxis moves the
 * keypoints onto the outline, and those outline points, not the keypoints, span the axis that
 * widestChord walks. measureLengthWithoutClaw starts from a base and an apex already chosen, while
 * measureClaw takes its length from the claw mask alone. These three write pictures as they go,
 * drawn on clones so that inputImage stays unmarked.
 */
#include "axis_width.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "contours.h"
#include "petales_constants.h"

namespace petales {

namespace {

// OpenCV colours go blue, green, red.
const cv::Scalar kRed(0, 0, 255);

}  // namespace

OutlinePoint nearestOutlinePoint(const std::vector<cv::Point>& outline, cv::Point target, double startDistance) {
    OutlinePoint best;
    double bestDistance = startDistance;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const double d = distance(outline[i], target);
        if (d < bestDistance) {
            bestDistance = d;
            best = OutlinePoint{outline[i], static_cast<int>(i)};
        }
    }
    // Only index -1 tells that no point was near enough: (0, 0) can itself be an outline point.
    return best;
}

Segment widestChord(const cv::Mat& petalMask, cv::Point base, cv::Point apex) {
    const Segment axis(base, apex);
    const double theta = axis.getAngle();
    // theta carries no direction; the signs make the walk go from the base toward the apex.
    double cx = std::abs(std::cos(theta));
    if (apex.x < base.x) cx = -cx;
    double sy = std::abs(std::sin(theta));
    // Rows grow downward, so sy is positive when the apex is above the base: from (10, 100) toward
    // (10, 40) sy is 1, and t = 20 gives row 100 - 20 = 80.
    if (apex.y > base.y) sy = -sy;
    const double chordAngle = radiansToDegrees(theta + kHalfPi);

    Segment widest;
    // Starting at 0 with a strict test, a chord without length is never kept, so widest stays
    // Segment() when no longer one is found.
    double best = 0;
    const double axisLength = axis.getLength();
    if (axisLength > 0) {
        // An axis of 60 pixels gives t = 0 to 59, one of 60.5 gives 0 to 60.
        for (int t = 0; t < axisLength; ++t) {
            const cv::Point p(truncToInt(cx * t + base.x), truncToInt(base.y - sy * t));
            const Segment chord = getChordThroughPoint(petalMask, p, chordAngle);
            if (chord.getLength() > best) {
                best = chord.getLength();
                widest = chord;
            }
        }
    }
    return widest;
}

AxisMeasure measureAxis(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& petalMask,
                        const std::vector<cv::Point>& petalOutline, cv::Point apexKeypoint, cv::Point baseKeypoint) {
    AxisMeasure m;
    m.apex = nearestOutlinePoint(petalOutline, apexKeypoint, kNearestStart);
    m.base = nearestOutlinePoint(petalOutline, baseKeypoint, kNearestStart);

    cv::Mat crosses = inputImage.clone();
    drawCross(crosses, m.base.point, kRed);
    drawCross(crosses, m.apex.point, kRed);
    writeImage(ws, kApexBaseFile, crosses);

    m.widthSegment = widestChord(petalMask, m.base.point, m.apex.point);
    ws.out << kWidthTitle << std::endl;
    m.widthSegment.print(ws.out);
    m.width = m.widthSegment.getLength();
    return m;
}

LengthWithoutClaw measureLengthWithoutClaw(const Workspace& ws, const cv::Mat& inputImage,
                                           const std::vector<cv::Point>& petalOutline,
                                           const std::vector<cv::Point>& outlineWithoutClaw, cv::Point basePoint,
                                           cv::Point apexPoint) {
    cv::Mat drawing = inputImage.clone();
    drawVectorPoints(drawing, petalOutline, kRed, ws.out);
    writeImage(ws, kDrawing3File, drawing);

    LengthWithoutClaw m;
    m.baseWithoutClaw = nearestOutlinePoint(outlineWithoutClaw, basePoint, kBaseWithoutClawStart);
    cv::Mat cross = inputImage.clone();
    drawCross(cross, m.baseWithoutClaw.point, kRed);
    writeImage(ws, kBaseWithoutClawFile, cross);

    // The apex is used as given; only the base is looked up again.
    m.segment = Segment(apexPoint, m.baseWithoutClaw.point);
    m.length = m.segment.getLength();
    return m;
}

double farthestPairDistance(const std::vector<cv::Point>& points) {
    if (points.size() < 2) return 0;
    // Integer hull: exact, and it keeps every extreme point, which is where a farthest pair lies.
    std::vector<cv::Point> hull;
    cv::convexHull(points, hull);
    double best = 0;
    // Each pair is taken once, over the hull's corners only: of (0, 0), (3, 0), (3, 4) and (2, 1)
    // the hull drops the last, and the best is 5.
    for (std::size_t j = 0; j < hull.size(); ++j)
        for (std::size_t k = j + 1; k < hull.size(); ++k) best = std::max(best, distance(hull[j], hull[k]));
    return best;
}

std::optional<ClawMeasure> measureClaw(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& clawMask,
                                       double minClawArea) {
    const std::vector<cv::Point> clawOutline = getBigContour(clawMask, minClawArea, ws.out);
    const std::optional<std::vector<cv::Point>> raster = getAllPointsOfContour(clawOutline, clawMask.size(), ws.out);
    // Leaves before any drawing, so no claw picture is written in this case.
    if (!raster) return std::nullopt;
    ClawMeasure m;
    m.clawPoints = removeConsecutiveDuplicates(*raster);
    m.clawLength = farthestPairDistance(m.clawPoints);

    cv::Mat drawing = inputImage.clone();
    drawVectorPoints(drawing, m.clawPoints, kRed, ws.out);
    writeImage(ws, kClawOutlineFile, drawing);
    return m;
}

}  // namespace petales
