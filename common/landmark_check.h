#pragma once
// Checks of the landmarks a botanist gives before a petal is measured from them: the apex, the
// base and the line where the blade meets the claw. One logic for the measurement tool and the
// window, so the window refuses what the tool would refuse. Plain C++, no image library.

#include <cstddef>
#include <optional>

namespace corolane {

struct PixelPoint {
    int x = 0;
    int y = 0;
};

/// The claw cut as drawn: a segment from `a` to `b`.
struct CutLine {
    PixelPoint a, b;
};

/// A grey mask held by its owner, one byte a pixel; a pixel brighter than 127 is inside.
struct MaskView {
    int width = 0;
    int height = 0;
    const unsigned char* pixels = nullptr;
    std::ptrdiff_t stride = 0;  // bytes from the start of one row to the next
    bool empty() const { return width <= 0 || height <= 0 || pixels == nullptr; }
    /// False outside the image.
    bool inside(int x, int y) const {
        if (empty() || x < 0 || y < 0 || x >= width || y >= height) return false;
        return pixels[static_cast<std::ptrdiff_t>(y) * stride + x] > 127;
    }
};

/// Apex and base closer than this leave no axis worth measuring along.
inline constexpr double kMinApexBaseDistancePx = 5.0;

enum class LandmarkProblem {
    None,
    ApexBaseTooClose,  // closer than kMinApexBaseDistancePx
    CutMissesOutline,  // the cut's segment lies wholly inside or wholly outside the petal
    ApexOnClawSide,    // with a cut: the apex on the base's side of its line, so in the claw
    ClawAtApexEnd,     // without a cut: the claw mask lies at the apex's end
    ClawSideLarger,    // the base's side of the cut holds more of the petal than the other
};

/// True when apex and base are closer than kMinApexBaseDistancePx.
bool apexBaseTooClose(PixelPoint apex, PixelPoint base);

/// The first problem, in the order of the enumeration. Without a cut (`cut` empty) the claw is
/// the claw mask, at the apex's end when its pixels lie nearer the apex than the base on average
/// (an empty claw mask is not judged here). With a cut, apex and base swapped show as the claw's
/// side holding the larger part of the petal, like a line drawn next to the apex: the two cannot
/// be told apart. Pixels on the line count for the claw, as the tool cuts. An empty petal mask
/// leaves only the distance checked.
LandmarkProblem checkLandmarks(const MaskView& petal, PixelPoint apex, PixelPoint base,
                               const std::optional<CutLine>& cut, const MaskView& claw);

/// Which side of the line through `a` and `b` the point lies on: 1 or -1, 0 on the line.
int sideOfCut(PixelPoint a, PixelPoint b, PixelPoint p);

}  // namespace corolane
