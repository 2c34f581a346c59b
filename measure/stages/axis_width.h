#pragma once
// The petal's axis from base to apex, its widest chord, its lengths with and without the
// claw, and the claw's length. All measures in pixels.

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "geometry.h"
#include "petales_constants.h"
#include "workspace.h"

namespace petales {

/// A point of an outline and its index there; index -1 and (0, 0) when nothing was found.
struct OutlinePoint {
    cv::Point point{0, 0};
    int index = -1;
};

/// The outline point nearest to `target`: a point counts only below `startDistance` and
/// only a strictly smaller distance replaces the kept one (the first of equals wins).
OutlinePoint nearestOutlinePoint(const std::vector<cv::Point>& outline, cv::Point target, double startDistance);

/// The longest chord of `petalMask` perpendicular to the axis from `base` to `apex`, taken at
/// every whole pixel of the axis from the base up to but excluding the apex end; the first of
/// equally long chords wins. Segment() when the axis has no length.
Segment widestChord(const cv::Mat& petalMask, cv::Point base, cv::Point apex);

struct AxisMeasure {
    OutlinePoint apex, base;
    Segment widthSegment;
    double width = 0;
};

/// Apex and base on the outline, "apexBase.jpg", the width and its console lines ("S2 : "
/// and the width segment). `petalOutline` must not be empty.
AxisMeasure measureAxis(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& petalMask,
                        const std::vector<cv::Point>& petalOutline, cv::Point apexKeypoint, cv::Point baseKeypoint);

struct LengthWithoutClaw {
    OutlinePoint baseWithoutClaw;
    Segment segment;  // from the apex to the base without claw
    double length = 0;
};

/// "drawing3.jpg", the base of the outline without claw nearest to `basePoint`,
/// "baseSansOnglet.jpg" and the length without claw.
LengthWithoutClaw measureLengthWithoutClaw(const Workspace& ws, const cv::Mat& inputImage,
                                           const std::vector<cv::Point>& petalOutline,
                                           const std::vector<cv::Point>& outlineWithoutClaw, cv::Point basePoint,
                                           cv::Point apexPoint);

/// The largest distance between two of `points` (0 for fewer than two): exact, through the
/// convex hull, where the farthest pair always lies.
double farthestPairDistance(const std::vector<cv::Point>& points);

struct ClawMeasure {
    std::vector<cv::Point> clawPoints;
    double clawLength = 0;
};

/// The claw outline (its contour lines printed), its raster points and its length, and
/// "cntOnglet.jpg". nullopt, after the empty-outline message, when the claw mask has no outline
/// of more than `minClawArea` square pixels.
std::optional<ClawMeasure> measureClaw(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& clawMask,
                                       double minClawArea = kMinClawArea);

}  // namespace petales
