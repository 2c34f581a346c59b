#pragma once

#include <algorithm>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "cut.h"

// Checks of a cut scan that warn before wrong numbers are written: a background too bright, a petal that
// touches the scan's edge, a bright strip taken for a petal, two petals touching in one crop, a crop much
// larger than the others, no petal at all. The kept outlines themselves are judged, so the checks hold on a
// scan laid askew, whose outer band is the turn's black corners.

namespace sectorin {

/// What the checks read from one kept outline.
struct OutlineShape {
    double areaPx = 0;                        // inside the outline
    double longSidePx = 0, shortSidePx = 0;  // of its tightest rectangle, before the margin
    double waistShare = -1;  // the narrowest waist over the smaller part's width; -1 when no cut qualifies
    double bulgeShare = -1;  // the least of a waist over the smaller part's reach along it
    double neckPx = -1;      // the shortest waist that makes two lobes; -1 when it has none

    /// Length over mean width: the rectangle's long side squared over the area. A straight band's aspect,
    /// and for a bent one what its aspect would be straightened; an ellipse's is 1,27 times its aspect.
    /// A line one pixel wide encloses no area: it counts as its length's worth.
    double elongation() const { return longSidePx * longSidePx / std::max({areaPx, double(longSidePx), 1.0}); }
    /// A long thin strip, straight or bent: at least 15 times longer than wide.
    bool isStrip() const;
    bool hasTwoLobes() const { return neckPx >= 0; }
};

/// The outline's area, its rectangle's sides and its two lobes if any: a segment between two points of the
/// outline that leaves at least a quarter of the area on each side, short beside the smaller part's width
/// and beside that part's reach along it. A petal's claw or notch never qualifies: the claw holds too little
/// of the area, the sides of a notch lie as far apart as the petal is wide.
OutlineShape outlineShape(const Outline& outline);

/// Share of the scan's outer band (1 % of its width on the left and right, 1 % of its height at the top
/// and bottom, at least one pixel) that the mask counts as bright, in percent. Pixels inside the outlines
/// of `petals` are the petals' own and are not counted.
double brightBorderPct(const cv::Mat& mask, const std::vector<Outline>& petals = {});

/// True when a point of the outline lies on the scan's outermost rows or columns.
bool touchesScanEdge(const Outline& outline, const cv::Size& scan);

/// The warnings, each one line of French starting with the warning prefix, in this order: the background,
/// no petal, then per crop in crop order either a strip (nothing more is said of it), or a petal on the
/// scan's edge and then two petals touching or a crop much larger than the others. A crop's warning reads
/// "Attention : le pétale " + its name + " " + the text; the scan's warnings never start so and concern
/// every crop. Strips and regions holding most of the scan are left out of the sizes compared, which
/// needs three crops. `cropNames` names the crops in the order of the plan's rectangles.
std::vector<std::string> scanWarnings(const cv::Mat& mask, const PetalPlan& plan,
                                      const std::vector<std::string>& cropNames);

}  // namespace sectorin
