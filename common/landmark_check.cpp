/*
 * Judges landmarks by the sign of a cross product against the cut line and by pixel tests on the
 * masks. checkLandmarks tries the distance first, then takes one of two paths: without a cut it
 * compares the claw mask's centroid with both ends; with one it samples the segment, compares
 * sides and counts petal pixels. The first failing test decides the result.
 */
#include "landmark_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace corolane {

namespace {

// Twice the signed area of (a, b, p); 64-bit because a big scan's coordinates multiply beyond 32.
std::int64_t cross(PixelPoint a, PixelPoint b, PixelPoint p) {
    return static_cast<std::int64_t>(b.x - a.x) * (p.y - a.y) - static_cast<std::int64_t>(b.y - a.y) * (p.x - a.x);
}

// True when the segment's pixels are some inside the petal and some outside it.
bool crossesOutline(const MaskView& petal, const CutLine& cut) {
    const int dx = cut.b.x - cut.a.x, dy = cut.b.y - cut.a.y;
    // Stepping along the longer axis moves at most one pixel a step: a cut from (0,0) to (4,2)
    // takes 4 steps and at t = 0.25 samples (1,1).
    const int steps = std::max(std::abs(dx), std::abs(dy));
    bool in = false, out = false;
    for (int i = 0; i <= steps && !(in && out); ++i) {
        const double t = steps > 0 ? static_cast<double>(i) / steps : 0.0;
        const int x = static_cast<int>(std::lround(cut.a.x + t * dx));
        const int y = static_cast<int>(std::lround(cut.a.y + t * dy));
        (petal.inside(x, y) ? in : out) = true;
    }
    return in && out;
}

bool clawNearerApex(const MaskView& claw, PixelPoint apex, PixelPoint base) {
    double sx = 0, sy = 0;
    std::int64_t n = 0;
    for (int y = 0; y < claw.height; ++y)
        for (int x = 0; x < claw.width; ++x)
            if (claw.inside(x, y)) sx += x, sy += y, ++n;
    if (n == 0) return false;
    const double cx = sx / n, cy = sy / n;
    return std::hypot(cx - apex.x, cy - apex.y) < std::hypot(cx - base.x, cy - base.y);
}

}  // namespace

int sideOfCut(PixelPoint a, PixelPoint b, PixelPoint p) {
    const std::int64_t c = cross(a, b, p);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
}

bool apexBaseTooClose(PixelPoint apex, PixelPoint base) {
    return std::hypot(static_cast<double>(apex.x - base.x), static_cast<double>(apex.y - base.y)) <
           kMinApexBaseDistancePx;
}

LandmarkProblem checkLandmarks(const MaskView& petal, PixelPoint apex, PixelPoint base,
                               const std::optional<CutLine>& cut, const MaskView& claw) {
    if (apexBaseTooClose(apex, base)) return LandmarkProblem::ApexBaseTooClose;
    // Without this return an empty petal would have every cut reported as CutMissesOutline.
    if (petal.empty()) return LandmarkProblem::None;
    if (!cut) return clawNearerApex(claw, apex, base) ? LandmarkProblem::ClawAtApexEnd : LandmarkProblem::None;

    // Passing this also proves that a and b differ, since a zero-length cut samples one pixel; the
    // side tests below need a real line.
    if (!crossesOutline(petal, *cut)) return LandmarkProblem::CutMissesOutline;
    const int baseSide = sideOfCut(cut->a, cut->b, base);
    // With the base on side 1 the apex must give -1; an apex on the line gives 0 and is refused.
    if (sideOfCut(cut->a, cut->b, apex) != -baseSide) return LandmarkProblem::ApexOnClawSide;

    std::int64_t clawSide = 0, bladeSide = 0;
    for (int y = 0; y < petal.height; ++y)
        for (int x = 0; x < petal.width; ++x) {
            if (!petal.inside(x, y)) continue;
            const int side = sideOfCut(cut->a, cut->b, {x, y});
            ++(side == -baseSide ? bladeSide : clawSide);
        }
    return clawSide > bladeSide ? LandmarkProblem::ClawSideLarger : LandmarkProblem::None;
}

}  // namespace corolane
