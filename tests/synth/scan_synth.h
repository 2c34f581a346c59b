#pragma once
// Hard scans laid out petal by petal: petals touching, petals a few pixels from the edges of a
// pure-black scan, bright strips, a whole scan turned on the glass (black corners), and JPEG
// files that store their resolution in dots per inch, in dots per centimetre or not at all.
// The petals themselves are petal_synth's.

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "petal_synth.h"

namespace scan_synth {

/// One petal and where its own pixels lie: `boxTopLeft` is the top-left pixel of the bounding box of the
/// petal's pixels (petal_synth's mask), so edges and contacts are placed to the pixel.
struct LaidPetal {
    petal_synth::PetalSpec shape;
    double angleDeg = 0;  // counter-clockwise, 0 upright
    cv::Point boxTopLeft;
};

/// A bright band, such as a scanner lid's edge or a pale card, drawn before the turn.
struct Strip {
    cv::RotatedRect rect;
    int grey = 110;
};

struct ScanLayout {
    cv::Size size;
    bool pureBlack = false;  // background exactly 0; else the noisy near-black of a flatbed scan
    std::vector<LaidPetal> petals;
    std::vector<Strip> strips;
    double turnDeg = 0;  // the whole scan turned counter-clockwise, the picture grown to hold it
    std::uint64_t seed = 1;
};

struct DrawnScan {
    cv::Mat image;
    std::vector<cv::Point2d> petalCentres;  // the centre of each petal's box, in `image`
    std::vector<cv::Point2d> stripCentres;
};

/// Draws the layout: petals pasted with their anti-aliased rim, strips, then the turn, black where the
/// turned scan does not cover the picture. Petals and strips may reach beyond the scan; they are clipped.
DrawnScan drawScan(const ScanLayout& layout);

/// Size of the box of the petal's own pixels at that angle.
cv::Size petalBoxSize(const petal_synth::PetalSpec& shape, double angleDeg);

/// Where petal `b` goes (its box's top-left) so that, coming from `a` along `direction`, it just
/// touches `a`: their pixels overlap on a contact `pressPx` pixels deep, so the two form one region. A
/// negative `pressPx` moves `b` back that far from the first contact instead.
cv::Point touchingPlace(const LaidPetal& a, const petal_synth::PetalSpec& b, double angleB, cv::Point2d direction,
                        int pressPx = 2);

/// How a JPEG file states its resolution (the JFIF density).
enum class DensityUnit { None, Aspect, Dpi, Dpcm };
struct Resolution {
    DensityUnit unit = DensityUnit::Dpi;
    int density = 1200;  // per inch or per centimetre, the same on both axes
};

/// The image as a JPEG file (library's default quality) with that density; None leaves out the JFIF segment
/// altogether, Aspect writes unit 0 with density 1:1, the way a file without a resolution comes.
std::vector<unsigned char> encodeJpeg(const cv::Mat& image, Resolution resolution);
bool writeJpeg(const std::string& path, const cv::Mat& image, Resolution resolution);

/// The hard scans kept for the cut's checks, each drawn to show one fault.
/// Six leaflets on pure black, two of them touching side by side.
ScanLayout touchingLeafletsLayout();
/// Four petals, two of them touching end to end, and a bright strip across the scan, the scan turned by
/// `turnDeg` (30: the black corners fill the outer band).
ScanLayout turnedStripLayout(double turnDeg = 30);
/// Four petals on pure black, each `gapPx` from one edge of the scan, and two in the middle.
ScanLayout blackEdgeLayout(int gapPx);

}  // namespace scan_synth
