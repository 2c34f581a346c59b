#include "scan_synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace scan_synth {

namespace {

using petal_synth::PetalSpec;

// A petal crop cut down to the box of its own pixels, with a rim kept for the anti-aliased edge.
struct Sprite {
    cv::Mat image, mask, rim;  // rim: the mask grown by two pixels, what is pasted
    cv::Point boxInSprite;     // the box's top-left inside the sprite
    cv::Size box;
};

constexpr int kRimPx = 2;

Sprite spriteOf(const PetalSpec& shape, double angleDeg) {
    const petal_synth::PetalCrop crop = petal_synth::renderCrop(shape, angleDeg, 2 * kRimPx + 2);
    const cv::Rect bb = cv::boundingRect(crop.petalMask);
    const cv::Rect withRim = cv::Rect(bb.x - kRimPx, bb.y - kRimPx, bb.width + 2 * kRimPx, bb.height + 2 * kRimPx) &
                             cv::Rect(0, 0, crop.image.cols, crop.image.rows);
    Sprite s;
    s.image = crop.image(withRim).clone();
    s.mask = crop.petalMask(withRim).clone();
    cv::dilate(s.mask, s.rim, cv::getStructuringElement(cv::MORPH_RECT, {2 * kRimPx + 1, 2 * kRimPx + 1}));
    s.boxInSprite = bb.tl() - withRim.tl();
    s.box = bb.size();
    return s;
}

// Pastes the sprite's rim with its box's top-left at `boxTopLeft`, keeping the brighter of the two pixels
// so a touching neighbour's edge is not darkened.
void paste(cv::Mat& scan, const Sprite& s, cv::Point boxTopLeft) {
    const cv::Point origin = boxTopLeft - s.boxInSprite;
    const cv::Rect onScan = cv::Rect(origin, s.image.size()) & cv::Rect(0, 0, scan.cols, scan.rows);
    if (onScan.empty()) return;
    const cv::Rect inSprite(onScan.tl() - origin, onScan.size());
    cv::Mat target = scan(onScan), brighter;
    cv::max(target, s.image(inSprite), brighter);
    brighter.copyTo(target, s.rim(inSprite));
}

// Pixels of `a` and `b` (masks with their boxes' top-left corners) that fall on each other.
int overlap(const Sprite& a, cv::Point aBox, const Sprite& b, cv::Point bBox) {
    const cv::Point aOrigin = aBox - a.boxInSprite, bOrigin = bBox - b.boxInSprite;
    const cv::Rect common = cv::Rect(aOrigin, a.mask.size()) & cv::Rect(bOrigin, b.mask.size());
    if (common.empty()) return 0;
    const cv::Mat both = a.mask(common - aOrigin) & b.mask(common - bOrigin);
    return cv::countNonZero(both);
}

cv::Mat background(const ScanLayout& layout, cv::RNG& rng) {
    if (layout.pureBlack) return cv::Mat::zeros(layout.size, CV_8UC3);
    cv::Mat noise(layout.size, CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(14), cv::Scalar::all(3.9));
    cv::Mat scan;
    noise.convertTo(scan, CV_8UC3);
    return scan;
}

}  // namespace

cv::Size petalBoxSize(const PetalSpec& shape, double angleDeg) { return spriteOf(shape, angleDeg).box; }

cv::Point touchingPlace(const LaidPetal& a, const PetalSpec& b, double angleB, cv::Point2d direction,
                        int pressPx) {
    const Sprite sa = spriteOf(a.shape, a.angleDeg), sb = spriteOf(b, angleB);
    const double norm = std::hypot(direction.x, direction.y);
    const cv::Point2d d = norm > 0 ? direction / norm : cv::Point2d(1, 0);
    const cv::Point2d aCentre = cv::Point2d(a.boxTopLeft) + cv::Point2d(sa.box.width, sa.box.height) / 2;
    const cv::Point2d half(sb.box.width / 2.0, sb.box.height / 2.0);
    const auto placeAt = [&](double t) {
        const cv::Point2d c = aCentre + d * t - half;
        return cv::Point(cvRound(c.x), cvRound(c.y));
    };
    // From apart, moved in a pixel at a time until the two meet, then pressed on.
    double t = std::hypot(sa.box.width, sa.box.height) / 2 + std::hypot(sb.box.width, sb.box.height) / 2 + 2;
    while (t > 0 && overlap(sa, a.boxTopLeft, sb, placeAt(t)) == 0) t -= 1;
    return placeAt(t - pressPx);
}

DrawnScan drawScan(const ScanLayout& layout) {
    cv::RNG rng(layout.seed * 2654435761u + 1);
    cv::Mat scan = background(layout, rng);
    DrawnScan drawn;
    for (const Strip& strip : layout.strips) {
        cv::Point2f corners[4];
        strip.rect.points(corners);
        std::vector<cv::Point> poly;
        for (const cv::Point2f& c : corners) poly.emplace_back(cvRound(c.x), cvRound(c.y));
        cv::Mat band = cv::Mat::zeros(scan.size(), CV_8UC1);
        cv::fillConvexPoly(band, poly, cv::Scalar(255), cv::LINE_AA);
        cv::Mat grain(scan.size(), CV_8UC3);
        rng.fill(grain, cv::RNG::NORMAL, cv::Scalar::all(strip.grey), cv::Scalar::all(4));
        grain.copyTo(scan, band);
        drawn.stripCentres.emplace_back(strip.rect.center);
    }
    for (const LaidPetal& p : layout.petals) {
        const Sprite s = spriteOf(p.shape, p.angleDeg);
        paste(scan, s, p.boxTopLeft);
        drawn.petalCentres.push_back(cv::Point2d(p.boxTopLeft) + cv::Point2d(s.box.width, s.box.height) / 2);
    }
    if (layout.turnDeg == 0) {
        drawn.image = scan;
        return drawn;
    }
    // The picture grows to hold the whole turned scan, as a scanner's frame holds a sheet laid askew.
    const cv::Point2f centre(scan.cols / 2.0f, scan.rows / 2.0f);
    cv::Mat turn = cv::getRotationMatrix2D(centre, layout.turnDeg, 1.0);
    const cv::Rect2f frame = cv::RotatedRect(centre, scan.size(), float(-layout.turnDeg)).boundingRect2f();
    turn.at<double>(0, 2) -= frame.x;
    turn.at<double>(1, 2) -= frame.y;
    cv::warpAffine(scan, drawn.image, turn, cv::Size(cvCeil(frame.width), cvCeil(frame.height)), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
    const cv::Matx23d m(turn);
    const auto mapped = [&m](cv::Point2d p) {
        return cv::Point2d(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2));
    };
    for (cv::Point2d& c : drawn.petalCentres) c = mapped(c);
    for (cv::Point2d& c : drawn.stripCentres) c = mapped(c);
    return drawn;
}

std::vector<unsigned char> encodeJpeg(const cv::Mat& image, Resolution resolution) {
    std::vector<unsigned char> bytes;
    if (!cv::imencode(".jpg", image, bytes)) return {};
    // libjpeg writes the JFIF segment first: FF D8, FF E0, length, "JFIF\0", version, unit, x and y density.
    const bool jfif = bytes.size() > 20 && bytes[2] == 0xFF && bytes[3] == 0xE0 &&
                      std::equal(bytes.begin() + 6, bytes.begin() + 11, "JFIF");
    if (!jfif) return bytes;
    if (resolution.unit == DensityUnit::None) {
        const std::size_t length = std::size_t(bytes[4]) << 8 | bytes[5];
        bytes.erase(bytes.begin() + 2, bytes.begin() + 4 + std::ptrdiff_t(length));
        return bytes;
    }
    const int density = resolution.unit == DensityUnit::Aspect ? 1 : resolution.density;
    bytes[13] = resolution.unit == DensityUnit::Dpi ? 1 : resolution.unit == DensityUnit::Dpcm ? 2 : 0;
    for (const std::size_t at : {std::size_t(14), std::size_t(16)}) {
        bytes[at] = static_cast<unsigned char>(density >> 8 & 0xFF);
        bytes[at + 1] = static_cast<unsigned char>(density & 0xFF);
    }
    return bytes;
}

bool writeJpeg(const std::string& path, const cv::Mat& image, Resolution resolution) {
    const std::vector<unsigned char> bytes = encodeJpeg(image, resolution);
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

namespace {

PetalSpec leaflet(petal_synth::BladeShape shape, double lengthMm, std::uint64_t seed) {
    PetalSpec s = petal_synth::presetSpec(shape);
    s.widthMm *= lengthMm / s.bladeLengthMm;
    s.bladeLengthMm = lengthMm;
    s.seed = seed;
    return s;
}

}  // namespace

ScanLayout touchingLeafletsLayout() {
    using petal_synth::BladeShape;
    ScanLayout layout;
    layout.size = {1500, 1100};
    layout.pureBlack = true;
    layout.seed = 3;
    const BladeShape shapes[] = {BladeShape::Elliptic, BladeShape::Obovate, BladeShape::Ovate,
                                 BladeShape::Elliptic, BladeShape::Narrow, BladeShape::Obovate};
    const double angles[] = {0, 20, 90, 0, 0, 160};
    const cv::Point places[] = {{120, 60}, {500, 60}, {880, 100}, {200, 560}, {0, 0}, {1000, 540}};
    for (int i = 0; i < 6; ++i) layout.petals.push_back({leaflet(shapes[i], 8, 30 + i), angles[i], places[i]});
    // The fifth leaflet lies against the fourth's right side, at the same height.
    layout.petals[4].boxTopLeft = touchingPlace(layout.petals[3], layout.petals[4].shape, 0, {1, 0});
    return layout;
}

ScanLayout turnedStripLayout(double turnDeg) {
    using petal_synth::BladeShape;
    ScanLayout layout;
    layout.size = {1400, 1000};
    layout.turnDeg = turnDeg;
    layout.seed = 4;
    layout.strips.push_back({cv::RotatedRect({700, 40}, {1400, 36}, 0), 120});
    layout.petals = {{leaflet(BladeShape::Elliptic, 9, 40), 10, {100, 150}},
                     {leaflet(BladeShape::Ovate, 9, 41), 75, {450, 150}},
                     {leaflet(BladeShape::Obovate, 9, 42), 0, {1100, 150}},
                     {leaflet(BladeShape::Elliptic, 9, 43), 90, {150, 720}}};
    // A fifth petal lying with its apex on the fourth's claw: two petals end to end in one outline.
    LaidPetal fifth{leaflet(BladeShape::Narrow, 9, 44), 90, {}};
    fifth.boxTopLeft = touchingPlace(layout.petals[3], fifth.shape, fifth.angleDeg, {1, 0});
    layout.petals.push_back(fifth);
    return layout;
}

ScanLayout blackEdgeLayout(int gapPx) {
    using petal_synth::BladeShape;
    ScanLayout layout;
    layout.size = {1500, 1200};
    layout.pureBlack = true;
    layout.seed = 5;
    const PetalSpec tall = leaflet(BladeShape::Elliptic, 9, 50), wide = leaflet(BladeShape::Narrow, 9, 51);
    const cv::Size up = petalBoxSize(tall, 0), across = petalBoxSize(wide, 90);
    const int w = layout.size.width, h = layout.size.height;
    // Each lies along its edge, so a band of that edge's width holds a good share of its side.
    layout.petals = {{wide, 90, {300, gapPx}},                            // top
                     {tall, 180, {w - gapPx - up.width, 450}},             // right
                     {wide, 270, {800, h - gapPx - across.height}},        // bottom
                     {tall, 0, {gapPx, 380}},                              // left
                     {leaflet(BladeShape::Ovate, 8, 52), 0, {480, 330}},   // the middle
                     {leaflet(BladeShape::Orbicular, 7, 53), 0, {900, 300}}};
    return layout;
}

}  // namespace scan_synth
