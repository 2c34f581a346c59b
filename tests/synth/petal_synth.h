#pragma once
// Synthetic petal scans with known geometry, drawn the way a 1200-dpi flatbed scan shows
// them: bright anti-aliased petals on a noisy near-black background. Every measure the
// measurement tool reports has a true value computed here from the analytic shape.

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace petal_synth {

constexpr double kMmPerPx = 25.4 / 1200.0;
constexpr double kClawMarginPx = 10.0;  // the measurement tool cuts the claw out widened by this at 1200 dpi

enum class BladeShape { Ovate, Elliptic, Obovate, Orbicular, Narrow, VeryNarrow, Strap };

// A side of a crop, for the scanner's bright edge strip.
enum class CropSide { None, Top, Right, Bottom, Left };

// One petal, upright: base (free end of the claw) at the bottom, apex at the top.
struct PetalSpec {
    double bladeLengthMm = 12.0;      // from the blade's own pointed base to its tip (before the notch)
    double widthMm = 6.0;             // widest chord perpendicular to the axis
    double widestAt = 0.5;            // position of the widest chord, fraction of the blade length from its base
    double squareness = 2.0;          // superellipse exponent: 2 elliptic sides, larger gives straighter sides
    double notchDepthMm = 0.0;        // depth of the cleft cut into the apex along the axis, 0 for none
    double notchHalfWidthMm = 1.0;    // half the opening of the cleft
    double clawLengthMm = 2.0;        // from the free end of the claw to the junction with the blade
    double clawWidthMm = 0.8;         // at the claw's free end
    double clawTopWidthMm = 0.0;      // at the junction, for a claw that widens toward the blade; 0 for a straight claw
    cv::Vec3b colour{215, 205, 240};  // blue, green, red
    cv::Vec3b clawColour{0, 0, 0};    // a claw of another tint, blending into the blade; all 0 keeps the blade's
    double veinShade = 0.93;          // veins at this share of the blade's colour: lower shows them more
    double blurSigmaPx = 0.0;         // the scanner's soft focus: Gaussian blur of the crop before its noise
    // The scanner's bright edge strip along one side of a crop (crops only): `stripGrey` over
    // `stripWidthPx` at the border, fading to the background over `stripGlowPx` more.
    CropSide stripSide = CropSide::None;
    double stripWidthPx = 4.0;
    double stripGlowPx = 30.0;
    double stripGrey = 130.0;
    std::uint64_t seed = 1;  // veins and noise
    double dpi = 1200;       // the scan's resolution: millimetres become pixels at it
};

// A named design for each shape family, the other fields at their defaults.
PetalSpec presetSpec(BladeShape shape);
const char* shapeName(BladeShape shape);

// True values of the measures, in millimetres and percent unless the name says px.
struct PetalTruth {
    double widthMm = 0;       // widest chord perpendicular to the axis
    double widthChordMm = 0;  // the same as the chord walk reports it: its ends are the
                              // first pixels outside, one pixel beyond the edge pixels
    double lengthWithClawMm = 0;
    double lengthWithoutClawMm = 0;           // apex to the base of the blade once the claw is cut out
                                              // widened by 10 px, as the measurement tool defines it
    double lengthWithoutClawGeometricMm = 0;  // apex to the junction of claw and blade
    double clawLengthMm = 0;                  // greatest extent of the claw region
    double notchDepthMm = 0;
    double intersectionPct = 0;    // at the widest chord nearest the base
    double intersectionLoPct = 0;  // range over the chords within half a pixel of the widest
    double intersectionHiPct = 0;
    double windowPct = 0;
    double windowLevelPct = 0;
    double ratioWithoutClawPct = 0;
    std::string outlineClass, widthClass, oblongClass;
    // Keypoints and junction in image pixel coordinates (pixel centres at integers).
    cv::Point2d apexPx, basePx, junctionPx;
};

// True only when the class of a value is certain: the true value keeps `margin` points from
// every class threshold and its range of uncertainty crosses none.
bool outlineClassCertain(const PetalTruth& t, double margin = 2.0);
bool widthClassCertain(const PetalTruth& t, double margin = 2.0);
bool oblongClassCertain(const PetalTruth& t, double margin = 2.0);

struct PetalCrop {
    cv::Mat image;      // colour crop
    cv::Mat petalMask;  // 255 where at least half of the pixel is petal
    cv::Mat clawMask;   // 255 on the petal pixels of the claw region
    PetalTruth truth;
};

// A single crop with the petal turned by `angleDeg` (counter-clockwise on screen, 0 upright)
// and `marginPx` of background around its bounding box.
PetalCrop renderCrop(const PetalSpec& design, double angleDeg = 0.0, int marginPx = 30);

struct ScanPetal {
    PetalTruth truth;
    cv::Point2d centrePx;  // centre of the petal's bounding box before turning
    double angleDeg = 0;
};
struct Scan {
    cv::Mat image;
    std::vector<ScanPetal> petals;
};

// Several petals at the given angles, laid out in a grid of cells well apart.
Scan renderScan(const std::vector<PetalSpec>& specs, const std::vector<double>& anglesDeg, std::uint64_t seed);

// Five varied petals at assorted angles.
Scan sampleScan(std::uint64_t seed = 5);

// Four long petals slanted 24 to 62 degrees, one along each edge of the scan (top, right, bottom, left),
// the end of each `gapPx` from its edge: two by the apex, two by the claw. Their crops reach beyond the
// scan, as a petal laid near the scanner's edge does.
Scan edgeScan(std::uint64_t seed = 7, double gapPx = 12);

// `count` petals of the five sample designs in turn, at varied angles; `bladeLengthMm` > 0
// sets every blade's length (small petals keep a batch test fast), the width in proportion.
Scan variedScan(int count, double bladeLengthMm, std::uint64_t seed);

// The truths as CSV: a header line, then one line per petal ("." decimals, "," separators).
std::string truthCsv(const std::vector<ScanPetal>& petals);

// Class words as the results file writes them; empty when the value matches no class.
std::string outlineClassOf(double intersectionPct);
std::string widthClassOf(double ratioPct);
std::string oblongClassOf(double windowPct);

}  // namespace petal_synth
